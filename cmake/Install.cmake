include(GNUInstallDirs)

install(TARGETS daveviduz RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS daveviduz_desktop LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${TAVI_KR_PROGRAM})
install(TARGETS daveviduz_picture RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/${TAVI_KR_PROGRAM})
# The global edition is the same program started under its own name.
install(CODE "file(CREATE_LINK ${TAVI_KR_PROGRAM}
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${TAVI_GLOBAL_PROGRAM}\" SYMBOLIC)")

# One information file, resource folder and desktop entry per edition.
function(tavi_install_edition EDITION EDITION_BUNDLE_ID EDITION_PROGRAM EDITION_DISPLAY_NAME
         EDITION_SCHEME EDITION_SUPPORT_FOLDER EDITION_SUPPORT_EMAIL EDITION_COMMENT)
  # The program's path is only known at install time (cmake --install --prefix).
  set(EDITION_EXEC "@EDITION_EXEC@")
  set(out ${CMAKE_BINARY_DIR}/packaging/${EDITION_BUNDLE_ID})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/info.json.in ${out}/info.json @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/app.desktop.in ${out}/desktop.in @ONLY)
  install(FILES ${out}/info.json DESTINATION ${CMAKE_INSTALL_DATADIR}/${EDITION_BUNDLE_ID})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/Skin DESTINATION ${CMAKE_INSTALL_DATADIR}/${EDITION_BUNDLE_ID})
  # The icon is named after the edition, as its desktop entry is; the symbolic one goes to the tray.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/timer.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${EDITION_BUNDLE_ID}.svg)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/timer-symbolic.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${EDITION_BUNDLE_ID}-symbolic.svg)
  install(CODE "
    set(EDITION_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${EDITION_PROGRAM}\")
    configure_file(${out}/desktop.in
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${EDITION_BUNDLE_ID}.desktop\" @ONLY)")
endfunction()

tavi_install_edition(kr ${TAVI_KR_BUNDLE_ID} ${TAVI_KR_PROGRAM} "타비 타이머" daveviduz DaveViduz
  ${TAVI_KR_SUPPORT_EMAIL} "수업 실습 타이머")
tavi_install_edition(global ${TAVI_GLOBAL_BUNDLE_ID} ${TAVI_GLOBAL_PROGRAM} Velmora velmora
  ${TAVI_GLOBAL_SUPPORT_FOLDER} ${TAVI_GLOBAL_SUPPORT_EMAIL} "Practice timer for lectures")

# Make the installed entries the handlers of their link schemes (skipped when staging with DESTDIR).
install(CODE "
  if(NOT \"\$ENV{DESTDIR}\")
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/register-handlers.sh
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
      ${TAVI_KR_BUNDLE_ID}.desktop daveviduz ${TAVI_GLOBAL_BUNDLE_ID}.desktop velmora)
  endif()")
