#!/usr/bin/env bash
# libmosquitto for Windows (libmosquitto.dll, its import library and headers),
# the MQTT client library alone, thread-safe and with TLS through the OpenSSL
# that deps-openssl.sh built: from Debian's mosquitto source package with
# MinGW-w64, once, into a cache entry of its own (mosquitto-KEY, KEY a hash of
# this recipe, the toolchain file, the tools' versions, the source version and
# the OpenSSL entry's name; entry-key.sh).
#   scripts/windows/deps-mosquitto.sh CACHE OPENSSL   build what CACHE lacks;
#                                                     print the folder
# The folder is the last line of standard output, after the build's log.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RECIPE=$HERE/$(basename "$0")
CACHE=${1:?usage: deps-mosquitto.sh CACHE OPENSSL}
SSL=$(cd "${2:?usage: deps-mosquitto.sh CACHE OPENSSL}" && pwd)
[ -f "$SSL/.done" ] || { echo "deps-mosquitto.sh: $SSL is no finished OpenSSL entry" >&2; exit 1; }
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)
cd "$HERE/../.."
. scripts/windows/entry-key.sh
TOOLCHAIN=$(pwd)/cmake/mingw-w64-x86_64.cmake
say() { echo "deps-mosquitto.sh: $*" >&2; }

VER=$(release_version libmosquitto-dev)
KEY=$(entry_key "$RECIPE" "mosquitto $VER $(basename "$SSL")")
PREFIX=$CACHE/mosquitto-$KEY

exec 9>"$CACHE/lock"
flock 9
if [ -f "$PREFIX/.done" ]; then
  echo "$PREFIX"
  exit 0
fi
say "building libmosquitto $VER for Windows into $PREFIX (once)"
START=$SECONDS
WORK=$CACHE/work-$KEY
rm -rf "$PREFIX" "$WORK"
bash scripts/windows/apt-source.sh "$WORK" "mosquitto=$VER"
SRC=$(find "$WORK/src" -maxdepth 1 -type d -name 'mosquitto-*' | head -1)

# Threading links a fixed pthreads-win32 path under WIN32; MinGW's winpthread
# (libwinpthread-1.dll, which Dorsena ships anyway) serves instead.
sed -i -e 's|set (PTHREAD_LIBRARIES C:\\\\pthreads[^)]*)|set (PTHREAD_LIBRARIES pthread)|' \
  -e 's|set (PTHREAD_INCLUDE_DIR C:\\\\pthreads[^)]*)|set (PTHREAD_INCLUDE_DIR "")|' \
  "$SRC/CMakeLists.txt"
if grep -q 'pthreads' "$SRC/CMakeLists.txt"; then
  say "CMakeLists.txt still names pthreads-win32; the patch no longer fits"
  exit 1
fi

# The library alone; the OpenSSL entry by its files (FindOpenSSL's names for
# MinGW), as the toolchain file keeps the search inside the MinGW root.
cmake -S "$SRC" -B "$WORK/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF \
  -DWITH_LIB_CPP=OFF -DWITH_CJSON=OFF -DWITH_STATIC_LIBRARIES=OFF -DWITH_THREADING=ON \
  -DWITH_TLS=ON -DOPENSSL_INCLUDE_DIR="$SSL/include" \
  -DLIB_EAY="$SSL/lib/libcrypto.dll.a" -DSSL_EAY="$SSL/lib/libssl.dll.a"
cmake --build "$WORK/build" -j2
DESTDIR=$WORK/stage cmake --install "$WORK/build"
# The entry appears whole or not at all. Its install rule leaves the import
# library out; the .pc files name a C++ library that is not built.
STAGE=$WORK/stage$PREFIX
install -m 644 "$WORK/build/lib/libmosquitto.dll.a" "$STAGE/lib/"
rm -rf "$STAGE/lib/pkgconfig"
touch "$STAGE/.done"
mv "$STAGE" "$PREFIX"
rm -rf "$WORK"
say "done in $(((SECONDS - START) / 60)) min $(((SECONDS - START) % 60)) s"
echo "$PREFIX"
