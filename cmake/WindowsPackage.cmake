# Windows: one folder holds the programs, the DLLs they load and Qt's plugins,
# so it runs from anywhere (the zip) and installs as it is (the installer).
#   cpack -G NSIS   Dorsena-<version>-win64.exe, an installer for 64-bit Windows
#   cpack -G ZIP    Dorsena-<version>-win64.zip, the same folder to unpack anywhere
install(TARGETS dorsena dorsena-sim RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
# --headless: no window, no display.
install(FILES $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
# The MQTT client library, and through its imports OpenSSL's.
install(IMPORTED_RUNTIME_ARTIFACTS Mosquitto::libmosquitto DESTINATION .)

# A cross build has no deployment tool: the DLLs come from the imports of the
# programs and of the DLLs installed above, looked up in the folders of Qt,
# libcurl, libmosquitto and OpenSSL and the compiler's runtime.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE DORSENA_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(DORSENA_GCC_RUNTIME ${DORSENA_LIBSTDCXX} DIRECTORY)
set(DORSENA_DLL_DIRS $<TARGET_FILE_DIR:Qt6::Core> ${DORSENA_WIN_DEPS}/bin
    ${DORSENA_WIN_MOSQUITTO}/bin ${DORSENA_WIN_OPENSSL}/bin ${DORSENA_GCC_RUNTIME}
    /usr/${DORSENA_MINGW}/lib)
find_program(DORSENA_OBJDUMP ${DORSENA_MINGW}-objdump REQUIRED)
find_program(DORSENA_STRIP ${DORSENA_MINGW}-strip REQUIRED)
install(CODE "set(DORSENA_DLL_DIRS \"${DORSENA_DLL_DIRS}\")
  set(DORSENA_OBJDUMP \"${DORSENA_OBJDUMP}\")
  set(DORSENA_STRIP \"${DORSENA_STRIP}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsDlls.cmake)
set(CPACK_STRIP_FILES ON)

set(CPACK_PACKAGE_NAME Dorsena)
set(CPACK_PACKAGE_VENDOR Dorsena)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Dorsena-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dorsena)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "watch and switch the inputs and outputs of a Tarvo I/O module")
set(CPACK_PACKAGE_EXECUTABLES dorsena Dorsena)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_NSIS_DISPLAY_NAME Dorsena)
set(CPACK_NSIS_PACKAGE_NAME Dorsena)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/data/dorsena.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/data/dorsena.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME dorsena.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit program goes to the 64-bit Program Files, installed by a 64-bit
# installer: makensis makes a 32-bit one unless told, and CPack splits its
# pre-arguments at blanks, so a small wrapper names the target.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
find_program(DORSENA_MAKENSIS makensis)
if(DORSENA_MAKENSIS)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/makensis-amd64 CONTENT
"#!/bin/sh
exec \"${DORSENA_MAKENSIS}\" \"-XTarget amd64-unicode\" \"$@\"
" @ONLY)
  file(CHMOD ${CMAKE_BINARY_DIR}/makensis-amd64 PERMISSIONS OWNER_READ OWNER_WRITE
       OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_NSIS_EXECUTABLE ${CMAKE_BINARY_DIR}/makensis-amd64)
endif()
include(CPack)
