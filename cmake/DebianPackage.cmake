# Linux: the installed layout and the Debian package.
# Installed layout: the programs live in a folder of their own, where
# Dorsena.ini sits beside them; bin/ holds a link for the PATH.
include(GNUInstallDirs)
set(DORSENA_APPDIR ${CMAKE_INSTALL_LIBDIR}/dorsena)
install(TARGETS dorsena dorsena-sim RUNTIME DESTINATION ${DORSENA_APPDIR})
# The links are made here and installed as files, so the install manifest
# (and an uninstall from it) knows them.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/bin-links)
foreach(exe dorsena dorsena-sim)
  file(RELATIVE_PATH DORSENA_LINK /${CMAKE_INSTALL_BINDIR} /${DORSENA_APPDIR}/${exe})
  file(CREATE_LINK ${DORSENA_LINK} ${CMAKE_CURRENT_BINARY_DIR}/bin-links/${exe} SYMBOLIC)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/bin-links/${exe} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/dorsena.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/dorsena.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/data/org.dorsena.dorsena.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# One headless instance per module (dorsena@NAME), shipped but not enabled.
install(FILES ${PROJECT_SOURCE_DIR}/data/dorsena@.service DESTINATION lib/systemd/system)

# Debian package: "cpack -G DEB" in the build folder makes dorsena_<version>_<arch>.deb
# of what "cmake --install" puts under /usr.
set(DORSENA_PACKAGE_MAINTAINER "Dorsena maintainers <maintainers@dorsena.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dorsena)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dorsena")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "watch and switch the inputs and outputs of a Tarvo I/O module")
set(CPACK_PACKAGE_DESCRIPTION [[Dorsena watches one networked digital I/O module of the Tarvo family: it shows
every input and output as a tile and lets you switch the outputs, over TCP
(the module's TCP-server mode) or through its web documents (WEB mode).

The package also holds dorsena-sim, a module simulator for trying Dorsena
without a module.]])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DORSENA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries found by shlibdeps leave out: Qt's window-system plugins
# (only recommended by Qt's GUI library) and the font the layout is measured in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-crosextra-carlito")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
