# The Debian package, made with CPack's DEB generator from what `cmake --install` installs under
# /usr: `cpack --config build/CPackConfig.cmake` writes brisvane_1.2.0_amd64.deb. Its dependencies
# are the shared libraries its binaries really link, as dpkg-shlibdeps finds them.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Tovarin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # brisvane_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tovarin <packages@tovarin.audio>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tovarin.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X libraries of the editor's windows with dlopen, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "analogue-style stereo preamp and tone shaper (VST3 and LV2)
Brisvane is a stereo preamp plug-in: input gain drives a fixed pre-emphasis, an
asymmetric saturator mixed in by the Drive amount, a matching de-emphasis, a DC
blocker, a level compensation, the output gain and a soft clipper. It has 47
factory presets and saves user presets as small XML files.
.
This package installs the plug-in for VST3 hosts (/usr/lib/vst3) and LV2 hosts
(/usr/lib/lv2), and brisvane-host, a command-line host that renders audio
through the VST3 module.")

include(CPack)
