# Installing Mnemova on a desktop: the program, a launcher for the menu entry,
# the entry itself, its icon and its AppStream description; and a Debian
# package of all that (cpack -G DEB in the build folder). The plugins go to
# lib/mnemova by their own rule (cmake/Plugins.cmake).
include(GNUInstallDirs)

set(MNEMOVA_SCREENSHOT_URL "" CACHE STRING
    "Public address of the main window's picture, for the AppStream description (none if empty)")

install(TARGETS mnemova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The command-line tool for word lists, with its manual page.
if(TARGET mnemova-lists)
  install(TARGETS mnemova-lists RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/cli/mnemova-lists.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/mnemova-launcher DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mnemova.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mnemova.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Software centres fetch screenshots from the web only; the picture has no
# public address until the project publishes one.
set(MNEMOVA_METAINFO_SCREENSHOTS "")
if(MNEMOVA_SCREENSHOT_URL)
  string(CONCAT MNEMOVA_METAINFO_SCREENSHOTS
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>La fenêtre principale au premier démarrage</caption>\n"
         "      <image>${MNEMOVA_SCREENSHOT_URL}</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/mnemova.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/mnemova.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mnemova.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mnemova)
set(CPACK_PACKAGE_VENDOR Mnemova)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vocabulary trainer with a French interface")
set(CPACK_PACKAGE_DESCRIPTION
    "Mnemova keeps word lists of pairs (a term of a first language, a term of a second \
language, a comment), pages through them for correction, and quizzes the user on a \
random set of entries in either direction. Started from the menu, it keeps its files \
in ~/.local/share/mnemova.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Mnemova developers")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The Qt 6 libraries, espeak-ng, libpulse and the C++ runtime come from what
# the program and its plugins link; the window system plugins, Qt's French
# texts (its own dialogs and buttons) and the Tahoma-metric font it draws with
# are not linked, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-wine")
include(CPack)
