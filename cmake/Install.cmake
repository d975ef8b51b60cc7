# Installation as a Linux desktop program (cmake --install, and the .deb that
# CPack builds from the same rules):
#   bin/tessera, bin/tessera-cli
#   share/tessera/LANGUAGE, share/tessera/examples   (its presence marks an installed copy)
#   share/applications/tessera.desktop, share/icons/hicolor/scalable/apps/tessera.svg
#   share/man/man1/tessera.1, share/man/man1/tessera-cli.1
include(GNUInstallDirs)

install(TARGETS tessera-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tessera)
  install(TARGETS tessera RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/tessera.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/data/tessera.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/data/man/tessera.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/man/tessera-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The shipped data folder always exists in an installation: the program takes
# it as the sign that it runs installed.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/tessera/LANGUAGE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/LANGUAGE/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessera/LANGUAGE
        OPTIONAL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessera/examples
        PATTERN ".gitignore" EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessera)
set(CPACK_PACKAGE_VENDOR "Tessera developers")
set(CPACK_PACKAGE_CONTACT "Tessera developers <tessera@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration tool for KNX protocol converters")
set(CPACK_PACKAGE_DESCRIPTION
    "Creates converter projects, edits their communication settings and mapping tables, and compiles them into the converter's configuration image. Includes the command-line tool tessera-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Runtime dependencies from the libraries the programs link (Qt 6 Widgets,
# pugixml, libcurl, the C++ runtime), as dpkg-shlibdeps finds them.
# The desktop program also needs Qt's platform plugins to open a window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
include(CPack)
