# libmosquitto, the MQTT client library of the bridge, as the imported target
# Mosquitto::libmosquitto (Debian's libmosquitto-dev, found by pkg-config).
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET GLOBAL libmosquitto)
add_library(Mosquitto::libmosquitto ALIAS PkgConfig::MOSQUITTO)
