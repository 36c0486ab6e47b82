# Mosquitto::libmosquitto, the MQTT client library, the same target on both
# platforms: on Linux Debian's libmosquitto-dev through pkg-config; on Windows
# the cache entry scripts/windows/deps-mosquitto.sh built, which
# scripts/build-windows.sh passes as DORSENA_WIN_MOSQUITTO, with the OpenSSL
# entry its TLS loads as DORSENA_WIN_OPENSSL (both also for the DLLs that
# cmake/WindowsPackage.cmake installs).
if(WIN32)
  set(DORSENA_WIN_MOSQUITTO "" CACHE PATH "libmosquitto built for Windows (deps-mosquitto.sh)")
  set(DORSENA_WIN_OPENSSL "" CACHE PATH "OpenSSL built for Windows (deps-openssl.sh)")
  set(Implib ${DORSENA_WIN_MOSQUITTO}/lib/libmosquitto.dll.a)
  if(NOT EXISTS ${Implib})
    message(FATAL_ERROR "DORSENA_WIN_MOSQUITTO=\"${DORSENA_WIN_MOSQUITTO}\" holds no libmosquitto; "
                        "scripts/build-windows.sh builds it and passes its folder")
  endif()
  add_library(Mosquitto::libmosquitto SHARED IMPORTED)
  set_target_properties(Mosquitto::libmosquitto PROPERTIES
    IMPORTED_IMPLIB ${Implib}
    IMPORTED_LOCATION ${DORSENA_WIN_MOSQUITTO}/bin/libmosquitto.dll
    INTERFACE_INCLUDE_DIRECTORIES ${DORSENA_WIN_MOSQUITTO}/include)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(Mosquitto REQUIRED IMPORTED_TARGET libmosquitto)
  add_library(Mosquitto::libmosquitto ALIAS PkgConfig::Mosquitto)
endif()
