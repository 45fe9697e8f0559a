# Checks that the rooms under source/ include one another only inward:
#   editor -> plugin -> presets, state -> engine   (presets may use state)
# and that the engine includes nothing of JUCE. Run as a test: cmake -DSOURCE_DIR=... -P CheckRooms.cmake

cmake_minimum_required(VERSION 3.22)

set(allowed_engine  engine)
set(allowed_state   state engine)
set(allowed_presets presets state engine)
set(allowed_plugin  plugin presets state engine)
set(allowed_editor  editor plugin presets state engine)

set(problems "")

foreach (room engine state presets plugin editor)
    file(GLOB files "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")

    foreach (file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")

        foreach (line IN LISTS includes)
            if (line MATCHES "\"([^/\"]+)/[^\"]+\"")
                # A quoted include that names a room.
                if (NOT CMAKE_MATCH_1 IN_LIST allowed_${room})
                    list(APPEND problems "${name}: ${line}")
                endif()
            elseif (room STREQUAL "engine" AND line MATCHES "<juce_")
                list(APPEND problems "${name}: ${line} (the engine is plain C++)")
            endif()
        endforeach()
    endforeach()
endforeach()

if (problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes against the rooms' arrows:\n  ${text}")
endif()

message(STATUS "Every room includes only inward")
