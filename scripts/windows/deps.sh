#!/usr/bin/env bash
# Qt and libcurl for Windows, built from Debian's own source packages with
# MinGW-w64, once: the result is kept in a folder named by a hash of this
# recipe, the toolchain file and the versions of the tools and sources, and
# reused until one of them changes.
#   scripts/windows/deps.sh CACHE     build what CACHE lacks; print the folder
# Sources come from the package archive only (apt-get source with a private
# deb-src list, so the system's own lists stay as they are).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
CACHE=${1:?usage: deps.sh CACHE}
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)
say() { echo "deps.sh: $*" >&2; }

# The same source versions as the host's Qt tools and libcurl: Qt's cross
# build runs the host's moc, rcc and uic, which must match it.
QT_VER=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
CURL_VER=$(dpkg-query -W -f='${Version}' libcurl4-openssl-dev)
KEY=$({
  cat "$0" "$TOOLCHAIN"
  x86_64-w64-mingw32-g++-posix --version | head -1
  cmake --version | head -1
  echo "qt6-base $QT_VER curl $CURL_VER"
} | sha256sum | cut -c1-16)
PREFIX=$CACHE/deps-$KEY

exec 9>"$CACHE/lock"
flock 9
if [ -f "$PREFIX/.done" ]; then
  echo "$PREFIX"
  exit 0
fi
say "building Qt $QT_VER and libcurl $CURL_VER for Windows into $PREFIX (once; about 40 minutes on two cores)"
START=$SECONDS
WORK=$CACHE/work-$KEY
rm -rf "$PREFIX" "$WORK"
mkdir -p "$WORK/apt/lists/partial" "$WORK/apt/parts" "$WORK/apt/cache/archives/partial" "$WORK/src"

# deb-src entries for the archives the system's own lists name.
: >"$WORK/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$f" >>"$WORK/apt/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -qi '^URIs:.*debian' "$f" &&
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$WORK/apt/parts/$(basename "$f")"
done
APT=(apt-get -o Dir::Etc::sourcelist="$WORK/apt/sources.list"
  -o Dir::Etc::sourceparts="$WORK/apt/parts" -o Dir::State::Lists="$WORK/apt/lists"
  -o Dir::Cache="$WORK/apt/cache" -o APT::Sandbox::User=root)
"${APT[@]}" update -qq
(cd "$WORK/src" && "${APT[@]}" source -qq "qt6-base=$QT_VER" "curl=$CURL_VER")
QT_SRC=$(find "$WORK/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
CURL_SRC=$(find "$WORK/src" -maxdepth 1 -type d -name 'curl-*' | head -1)

CROSS=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$PREFIX")

# libcurl: plain HTTP is all Dorsena speaks; Schannel keeps TLS to system DLLs.
cmake -S "$CURL_SRC" -B "$WORK/curl" "${CROSS[@]}" -DBUILD_SHARED_LIBS=ON \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON \
  -DCURL_USE_OPENSSL=OFF -DENABLE_THREADED_RESOLVER=ON -DCURL_ZLIB=OFF \
  -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_DISABLE_LDAP=ON -DUSE_LIBIDN2=OFF \
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DENABLE_MANUAL=OFF >/dev/null
cmake --build "$WORK/curl" -j2
cmake --install "$WORK/curl" >/dev/null

# Qt: Core, Gui, Widgets, Network and Test with the windows and offscreen
# platforms. Pitfalls met: INPUT_opengl=no is the only way to switch OpenGL off
# wholly; the +dfsg tarball has no wintab (tabletevent); direct2d stays on, as
# the platform plugin's DirectWrite font database needs it in 6.4; the
# offscreen platform, which the tests use, needs FreeType.
cmake -S "$QT_SRC" -B "$WORK/qt" "${CROSS[@]}" -DBUILD_SHARED_LIBS=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DINPUT_opengl=no -DFEATURE_tabletevent=OFF -DFEATURE_freetype=ON \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_openssl=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_jpeg=OFF >"$WORK/qt-configure.log" 2>&1 ||
  { tail -40 "$WORK/qt-configure.log" >&2; exit 1; }
cmake --build "$WORK/qt" -j2
cmake --install "$WORK/qt" >/dev/null

rm -rf "$WORK"
touch "$PREFIX/.done"
say "done in $(((SECONDS - START) / 60)) minutes"
echo "$PREFIX"
