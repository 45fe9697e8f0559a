# `cmake --install <build> [--prefix <prefix>]` (the prefix is /usr/local unless given) installs
# by the folders Linux hosts search:
#   <prefix>/lib/vst3/Brisvane.vst3    the VST3 bundle
#   <prefix>/lib/lv2/Brisvane.lv2      the LV2 bundle
#   <prefix>/bin/brisvane-host         the command-line host, with its manual page
#   <prefix>/share/doc/brisvane        the README, the copyright and the changelog
# Each bundle is removed before it is copied, so that installing over an older version leaves no
# file of the old one inside it. `--strip` (and the Debian package) strips the modules and the
# host. The main job installs per user, into ~/.vst3 and ~/.lv2 (scripts/main-job.sh).

set(BRISVANE_LV2_BUNDLE_GENEX "$<TARGET_FILE_DIR:Brisvane_LV2>")

# brisvane_install_bundle(<bundle folder> <destination folder under the prefix> <bundle name>)
function(brisvane_install_bundle source destination name)
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}")
    install(CODE "file(REMOVE_RECURSE \"${installed}\")")
    install(DIRECTORY "${source}/" DESTINATION "${destination}/${name}" USE_SOURCE_PERMISSIONS)
    install(CODE "
        if (CMAKE_INSTALL_DO_STRIP)
            file(GLOB_RECURSE modules \"${installed}/*.so\")
            foreach (module IN LISTS modules)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                                        --remove-section=.comment --remove-section=.note \"\${module}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endfunction()

brisvane_install_bundle("${BRISVANE_VST3_BUNDLE_GENEX}" lib/vst3 Brisvane.vst3)
brisvane_install_bundle("${BRISVANE_LV2_BUNDLE_GENEX}" lib/lv2 Brisvane.lv2)

if (TARGET brisvane-host)
    install(TARGETS brisvane-host RUNTIME DESTINATION bin)
endif()

# Debian's layout for the documents: the changelog and the manual page compressed with gzip -9n
# (no name, no time stamp, so the same text always gives the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_docs "${CMAKE_CURRENT_BINARY_DIR}/docs")
foreach (file IN ITEMS changelog brisvane-host.1)
    add_custom_command(OUTPUT "${_docs}/${file}.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_docs}"
        COMMAND "${GZIP_PROGRAM}" -9n -c "${PROJECT_SOURCE_DIR}/packaging/${file}" > "${_docs}/${file}.gz"
        DEPENDS "${PROJECT_SOURCE_DIR}/packaging/${file}"
        VERBATIM)
endforeach()
add_custom_target(brisvane_docs ALL DEPENDS "${_docs}/changelog.gz" "${_docs}/brisvane-host.1.gz")

install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/packaging/copyright" "${_docs}/changelog.gz"
        DESTINATION share/doc/brisvane)
if (TARGET brisvane-host)
    install(FILES "${_docs}/brisvane-host.1.gz" DESTINATION share/man/man1)
endif()
