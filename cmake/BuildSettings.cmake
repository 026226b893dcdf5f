# Built-in values of the two editions and the outside services. Tests point the hosts at loopback.
set(TAVI_KR_BUNDLE_ID "kr.daveviduz.timer" CACHE STRING "Bundle identifier of the Korean edition")
set(TAVI_KR_PROGRAM "daveviduz" CACHE STRING "Program name of the Korean edition")
set(TAVI_GLOBAL_BUNDLE_ID "app.velmora.timer" CACHE STRING "Bundle identifier of the global edition")
set(TAVI_GLOBAL_PROGRAM "velmora" CACHE STRING "Program name of the global edition")
set(TAVI_GLOBAL_SUPPORT_FOLDER "app.velmora.timer" CACHE STRING "Support folder of the global edition")
set(TAVI_KR_SUPPORT_EMAIL "help@daveviduz.kr" CACHE STRING "Support address of the Korean edition")
set(TAVI_GLOBAL_SUPPORT_EMAIL "support@velmora.app" CACHE STRING "Support address of the global edition")
set(TAVI_YOUTUBE_ORIGIN "https://player.daveviduz.kr/" CACHE STRING "Web origin of the embedded player page")
set(TAVI_YOUTUBE_HOST "www.youtube.com" CACHE STRING "YouTube host")
set(TAVI_YOUTUBE_OEMBED_HOST "www.youtube.com" CACHE STRING "YouTube oEmbed host")
set(TAVI_GOOGLE_ACCOUNTS_HOST "accounts.google.com" CACHE STRING "Google sign-in host")
set(TAVI_BUILD_NUMBER "1" CACHE STRING "Build number")

# The launcher finds the desktop module relative to its own folder, so one path serves the build
# tree and every install prefix (Debian's /usr puts libraries in the multiarch folder).
include(GNUInstallDirs)
file(RELATIVE_PATH TAVI_MODULE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/${TAVI_KR_PROGRAM})

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildConfig.h.in ${CMAKE_BINARY_DIR}/generated/BuildConfig.h @ONLY)
