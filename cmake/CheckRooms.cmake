# Checks the rooms under source/ against the picture and the table of docs/architecture.md:
#   - every quoted include of another room is an arrow of the picture and of the table's
#     "Depends on" column, and points to the right (editor, plugin, presets, state, engine);
#   - every arrow of the picture and of the table has an include behind it;
#   - a room includes JUCE exactly when its row says "JUCE" (the engine's does not).
# So the picture can show neither an arrow that no include makes nor miss one that an include
# makes. Run as a test: cmake -DSOURCE_DIR=<source> -DDOC=<docs/architecture.md> -P CheckRooms.cmake

cmake_minimum_required(VERSION 3.22)

set(rooms editor plugin presets state engine) # from the outside in: arrows point right
list(JOIN rooms ", " room_order)
set(problems "")

#-----------------------------------------------------------------------------------------------
# What the includes make: "<from>><to>" for each room a file includes, and the rooms with JUCE.
set(made "")
set(rooms_with_juce "")

foreach (room IN LISTS rooms)
    file(GLOB files "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")

    foreach (file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")

        foreach (line IN LISTS includes)
            if (line MATCHES "\"([^/\"]+)/[^\"]+\"")
                if (NOT CMAKE_MATCH_1 STREQUAL room)
                    list(APPEND made "${room}>${CMAKE_MATCH_1}")
                    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
                    set(where_${room}_${CMAKE_MATCH_1} "${name}: ${line}")
                endif()
            elseif (line MATCHES "<juce_")
                list(APPEND rooms_with_juce ${room})
                file(RELATIVE_PATH juce_in_${room} "${SOURCE_DIR}" "${file}")
            endif()
        endforeach()
    endforeach()
endforeach()

list(REMOVE_DUPLICATES made)
list(REMOVE_DUPLICATES rooms_with_juce)

#-----------------------------------------------------------------------------------------------
# The picture: the first fenced block, each line a chain "a ──▶ b ──▶ c" (arrows a to b, b to c).
file(READ "${DOC}" doc)
string(FIND "${doc}" "```" open)
string(SUBSTRING "${doc}" ${open} -1 rest)
string(SUBSTRING "${rest}" 3 -1 rest)
string(FIND "${rest}" "```" close)
string(SUBSTRING "${rest}" 0 ${close} picture)
string(REPLACE "\n" ";" picture_lines "${picture}")

set(drawn "")

foreach (line IN LISTS picture_lines)
    string(REGEX REPLACE "(─)+▶" ";" chain "${line}")
    list(TRANSFORM chain STRIP)
    list(LENGTH chain n)

    if (n LESS 2)
        continue()
    endif()

    math(EXPR last "${n} - 2")

    foreach (i RANGE ${last})
        math(EXPR j "${i} + 1")
        list(GET chain ${i} from)
        list(GET chain ${j} to)
        list(APPEND drawn "${from}>${to}")
    endforeach()
endforeach()

#-----------------------------------------------------------------------------------------------
# The table: a row "| `room/` | ... | what it depends on |", rooms and JUCE, or "nothing".
set(tabled "")
set(rooms_tabled_with_juce "")
# Semicolons and brackets would cut a line apart as a CMake list, so they go first.
string(REGEX REPLACE "[][;]" " " doc_text "${doc}")
string(REPLACE "\n" ";" doc_lines "${doc_text}")

foreach (line IN LISTS doc_lines)
    if (line MATCHES "^\\| `([a-z]+)/` \\|.*\\| ([^|]+) \\|$")
        set(room "${CMAKE_MATCH_1}")
        string(REPLACE "," ";" depends "${CMAKE_MATCH_2}")
        list(TRANSFORM depends STRIP)

        foreach (to IN LISTS depends)
            if (to STREQUAL "JUCE")
                list(APPEND rooms_tabled_with_juce ${room})
            elseif (NOT to STREQUAL "nothing")
                list(APPEND tabled "${room}>${to}")
            endif()
        endforeach()
    endif()
endforeach()

#-----------------------------------------------------------------------------------------------
foreach (arrow IN LISTS made drawn tabled)
    string(REPLACE ">" ";" ends "${arrow}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    list(FIND rooms "${from}" from_index)
    list(FIND rooms "${to}" to_index)

    if (from_index LESS 0 OR to_index LESS 0)
        list(APPEND problems "${from} -> ${to}: not two rooms of source/")
    elseif (NOT to_index GREATER from_index)
        list(APPEND problems "${from} -> ${to} runs back (arrows point right: ${room_order})")
    endif()
endforeach()

foreach (arrow IN LISTS made)
    if (NOT arrow IN_LIST drawn OR NOT arrow IN_LIST tabled)
        string(REPLACE ">" "_" key "${arrow}")
        list(APPEND problems "${where_${key}}: an arrow that the picture or the table does not show")
    endif()
endforeach()

foreach (arrow IN LISTS drawn tabled)
    if (NOT arrow IN_LIST made)
        string(REPLACE ">" " -> " text "${arrow}")
        list(APPEND problems "${text}: the architecture shows it, but no include makes it")
    endif()
endforeach()

foreach (room IN LISTS rooms)
    if (room IN_LIST rooms_with_juce AND NOT room IN_LIST rooms_tabled_with_juce)
        list(APPEND problems "${juce_in_${room}} includes JUCE, and the row of ${room}/ does not say so")
    elseif (room IN_LIST rooms_tabled_with_juce AND NOT room IN_LIST rooms_with_juce)
        list(APPEND problems "${room}/: its row says JUCE, and nothing in it includes JUCE")
    endif()
endforeach()

list(REMOVE_DUPLICATES problems)

if (problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The rooms and ${DOC} disagree:\n  ${text}")
endif()

message(STATUS "Every include between rooms is an arrow of the architecture, and every arrow an include")
