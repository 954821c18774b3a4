# The Debian package, built from the install rules by `cpack -G DEB` (scripts/package.sh
# makes a build of the program alone for it): the application folder under
# /usr/lib/ondavell, the launchers in /usr/bin, the menu entry, the theme icons, the
# manual pages, the completion, the AppStream metadata, the copyright and the changelog.

set(CPACK_PACKAGE_NAME ondavell)
set(CPACK_PACKAGE_VENDOR Brastovel)
set(CPACK_PACKAGE_CONTACT "Brastovel <support@brastovel.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FLAC to MP3 converter")
# The long description goes into the control file line by line.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Ondavell turns FLAC files into MP3 files. Collect FLAC files in a list, pick\n"
       "a bitrate and convert: each file goes through ffmpeg and is re-encoded by lame\n"
       "at the chosen bitrate. A results window plays the converted files and saves\n"
       "them into an output folder.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The DEB generator installs into its staging folder through DESTDIR with this prefix, so
# the menu entry's Exec, written from the install prefix, is /usr/bin/ondavell.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debug information; the package carries the stripped program.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Built from the upstream source, so the version carries a Debian revision
# (ondavell_1.0.0-1_amd64.deb) and the changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ONDAVELL_DEBIAN_REVISION})
# The Qt libraries come from the links of the program and its modules (the player brings
# Qt Multimedia, the notifications Qt D-Bus). The xcb platform plugin and the ICO
# reader for the cursor ship with libqt6gui6, the GStreamer media backend with
# libqt6multimedia6; the image formats package reads cover pictures in other formats.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, lame, gstreamer1.0-plugins-good, gstreamer1.0-plugins-base, gstreamer1.0-libav, \
qt6-image-formats-plugins, fonts-liberation, xdg-utils")
# On a Wayland session the program runs natively with Qt's Wayland plugin, and through
# XWayland without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

# The package depends on Debian's ffmpeg and lame, so the links must lead to them.
foreach(tool ffmpeg lame)
  string(TOUPPER ${tool} variable)
  if(NOT ${variable}_PROGRAM STREQUAL "/usr/bin/${tool}")
    message(WARNING "The application folder links ${tool} to ${${variable}_PROGRAM}; the "
                    "Debian package needs /usr/bin/${tool} (set ${variable}_PROGRAM).")
  endif()
endforeach()

include(CPack)
