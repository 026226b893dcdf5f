# One Debian package holding both editions, made from the install with prefix /usr:
# `cpack --config <build>/CPackConfig.cmake` (scripts/package.sh). The desktop database, the MIME
# handlers and the icon cache are refreshed by the dpkg triggers of desktop-file-utils and the icon
# theme, for every user, on install and on removal.
set(TAVI_DOC_DIR ${CMAKE_BINARY_DIR}/packaging/doc)
file(MAKE_DIRECTORY ${TAVI_DOC_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/deb/changelog
             ${CMAKE_SOURCE_DIR}/packaging/deb/daveviduz.1 ${CMAKE_SOURCE_DIR}/packaging/deb/copyright)
# Compressed the way Debian wants it: best compression, no time stamp in the header.
execute_process(COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/deb/changelog
                OUTPUT_FILE ${TAVI_DOC_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/deb/daveviduz.1
                OUTPUT_FILE ${TAVI_DOC_DIR}/${TAVI_KR_PROGRAM}.1.gz COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb/copyright ${TAVI_DOC_DIR}/copyright COPYONLY)
install(FILES ${TAVI_DOC_DIR}/${TAVI_KR_PROGRAM}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(CODE "file(CREATE_LINK ${TAVI_KR_PROGRAM}.1.gz
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/${TAVI_GLOBAL_PROGRAM}.1.gz\" SYMBOLIC)")
install(FILES ${TAVI_DOC_DIR}/copyright ${TAVI_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TAVI_KR_PROGRAM})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "DaveViduz <${TAVI_KR_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "practice timer for lectures, driven from the slides")
set(CPACK_PACKAGE_DESCRIPTION "During a lecture the class practises for a fixed time.
A small floating capsule counts down above full-screen slides, ends on a
whole minute, warns at ten and five minutes left, plays music and an end
sound, and keeps a lecture log. Links in the slides and global shortcuts
drive it.

Both editions are included: the Korean edition (daveviduz, links
daveviduz://) and the global edition (velmora, links velmora://).")
# The install code writes the final program paths into the desktop entries, so the staging folder
# is a DESTDIR and the prefix stays /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What no library link reveals: the media and picture plug-ins, the end sounds, the link handlers' triggers.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, librsvg2-common, sound-theme-freedesktop, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-libav, gstreamer1.0-plugins-bad, fonts-nanum, fonts-noto-color-emoji, xdg-utils")
include(CPack)
