#!/usr/bin/env bash
# Builds Dorsena for 64-bit Windows on Debian 12, tests it under Wine and
# packs it, with Debian's packages alone:
#   1. installs the packages (scripts/install-deps.sh --windows);
#   2. builds Qt and libcurl, OpenSSL and libmosquitto for Windows from
#      Debian's own source packages, once, into a cache (scripts/windows/deps.sh,
#      deps-openssl.sh, deps-mosquitto.sh; about 40, 6 and ½ minutes on two
#      cores the first time, each reused until its recipe or a tool changes);
#   3. cross-builds dorsena.exe and dorsena-sim.exe in build-win/;
#   4. runs every test under Wine (offscreen platform; the end-to-end tests run
#      dorsena.exe on a virtual display against the Linux simulator);
#   5. makes the installer and the portable zip,
#      build-win/Dorsena-<version>-win64.exe and build-win/Dorsena-<version>-win64.zip,
#      and (with the tests) installs, runs and uninstalls it under Wine.
# Options:
#   --no-tests        skip step 4
#   --no-package      skip step 5
#   -DVAR=VALUE       more CMake settings for the Windows build
#   -h, --help        this text
# The cache: $DORSENA_WIN_CACHE, else ~/.cache/dorsena-windows (also holds the
# Wine prefix the tests use). $DORSENA_WIN_SEED names a folder of packed cache
# entries (NAME.tar.zst, as tar | zstd of the entry's folder): an entry the
# cache lacks and the seed has is unpacked instead of built.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

usage() { sed -n '2,/^set -euo/{/^#/p}' "$0" | sed 's/^# \{0,1\}//'; }

TESTS=1
PACKAGE=1
EXTRA=(-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
while [ $# -gt 0 ]; do
  case "$1" in
    --no-tests) TESTS=0 ;;
    --no-package) PACKAGE=0 ;;
    -D?*) EXTRA+=("$1") ;;
    -h | --help) usage; exit 0 ;;
    *) echo "build-windows.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

step() { echo "== build-windows.sh: $* ($(date +%T))"; }
START=$SECONDS

step "packages"
bash scripts/install-deps.sh --windows

step "Qt, libcurl, OpenSSL and libmosquitto for Windows"
# Wine and the cache both live under the home folder.
export HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
CACHE=${DORSENA_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dorsena-windows}
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)

# The key a recipe names its entry by (entry_key), the formula the recipes
# use; a mismatch only costs the seed (warned below).
. scripts/windows/entry-key.sh

# A seed entry (NAME.tar.zst in $DORSENA_WIN_SEED) unpacked into the cache
# instead of building it; a missing or unreadable seed leaves the build to
# the recipe.
seed_unpack() { # NAME
  local name=$1 packed tmp
  [ -n "${DORSENA_WIN_SEED:-}" ] || return 0
  packed=$DORSENA_WIN_SEED/$name.tar.zst
  [ -f "$packed" ] || return 0
  (
    flock 9
    [ ! -f "$CACHE/$name/.done" ] || exit 0
    echo "build-windows.sh: unpacking the seed $packed" >&2
    tmp=$(mktemp -d "$CACHE/seed.XXXXXX")
    if zstd -dc "$packed" | tar -xf - -C "$tmp" && [ -f "$tmp/$name/.done" ]; then
      rm -rf "${CACHE:?}/$name"
      mv "$tmp/$name" "$CACHE/$name"
    else
      echo "build-windows.sh: the seed $packed could not be unpacked; building instead" >&2
    fi
    rm -rf "$tmp"
  ) 9>"$CACHE/lock"
}

# Runs a recipe: its output (sources, build log) to the terminal and a log in
# the cache, the entry's folder from its last line.
deps_entry() { # RECIPE NAME-PREFIX SOURCES [RECIPE-ARGS...]
  local recipe=$1 prefix=$2 key log folder
  key=$(entry_key "$recipe" "$3")
  seed_unpack "$prefix-$key"
  log=$CACHE/$(basename "$recipe" .sh).log
  bash "$recipe" "$CACHE" "${@:4}" | tee "$log" >&2 || return 1
  folder=$(tail -n 1 "$log")
  if [ ! -f "$folder/.done" ]; then
    echo "build-windows.sh: $recipe did not end with a finished folder (see $log)" >&2
    return 1
  fi
  [ "$(basename "$folder")" = "$prefix-$key" ] ||
    echo "build-windows.sh: $recipe named $folder, not $prefix-$key: a seed for it is never used" >&2
  echo "$folder"
}

DEPS=$(deps_entry scripts/windows/deps.sh deps \
  "qt6-base $(dpkg-query -W -f='${Version}' qt6-base-dev-tools) curl $(dpkg-query -W -f='${Version}' libcurl4-openssl-dev)")
echo "using $DEPS"
# libmosquitto's TLS is OpenSSL's: a new OpenSSL entry makes a new libmosquitto.
SSL_VER=$(release_version openssl)
SSL=$(deps_entry scripts/windows/deps-openssl.sh openssl "openssl $SSL_VER")
echo "using $SSL"
MOSQ_VER=$(release_version libmosquitto-dev)
MOSQ=$(deps_entry scripts/windows/deps-mosquitto.sh mosquitto \
  "mosquitto $MOSQ_VER $(basename "$SSL")" "$SSL")
echo "using $MOSQ"

step "cross-building Dorsena"
OUT=build-win
cmake -S . -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DDORSENA_WIN_DEPS="$DEPS" \
  -DCMAKE_PREFIX_PATH="$DEPS" -DQT_HOST_PATH=/usr \
  -DDORSENA_WIN_MOSQUITTO="$MOSQ" -DDORSENA_WIN_OPENSSL="$SSL" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/windows/wine-run.sh" \
  -DDORSENA_LINUX_SIM="$ROOT/build/dorsena-sim" -DDORSENA_BENCH=OFF "${EXTRA[@]}"
cmake --build "$OUT" -j2

if [ "$TESTS" = 1 ]; then
  step "the Linux simulator for the end-to-end tests"
  if [ ! -x build/dorsena-sim ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j2 --target dorsena-sim
  fi

  step "tests under Wine"
  export WINEPREFIX=$CACHE/wine
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    DISPLAY='' wineboot -i >/dev/null 2>&1 || true
  fi
  # One Wine server for the whole run: each program then starts in a blink.
  wineserver -p 2>/dev/null || true # one may be running already
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  # The prefix's first program brings its services up (up to a minute): here,
  # not inside the first test's time.
  timeout 180 wine cmd /c exit >/dev/null 2>&1 || true
  # The end-to-end tests' prefix: its Wine server starts on their display.
  export DORSENA_E2E_WINEPREFIX=$CACHE/wine-x11
  if [ ! -f "$DORSENA_E2E_WINEPREFIX/system.reg" ]; then
    WINEPREFIX=$DORSENA_E2E_WINEPREFIX DISPLAY='' wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX=$DORSENA_E2E_WINEPREFIX DISPLAY='' timeout 180 wine cmd /c exit >/dev/null 2>&1 || true
    WINEPREFIX=$DORSENA_E2E_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  fi
  # The offscreen platform's font database reads one folder: the stand-in
  # font, whose widths the layout is measured in, and a fallback.
  FONTS=$CACHE/fonts
  mkdir -p "$FONTS"
  ln -sf /usr/share/fonts/truetype/crosextra/Carlito-*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$FONTS/"
  GCC_RT=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  export DORSENA_WIN_DLL_PATH="$DEPS/bin:$MOSQ/bin:$SSL/bin:$GCC_RT:/usr/x86_64-w64-mingw32/lib"
  export QT_QPA_FONTDIR=$FONTS
  # A Wine program now and then hangs at its start in a new prefix: a test
  # that times out runs once more, a real hang twice.
  ctest --test-dir "$OUT" --output-on-failure -j2 --repeat after-timeout:2
fi

if [ "$PACKAGE" = 1 ]; then
  step "installer and zip"
  (cd "$OUT" && cpack -G NSIS && cpack -G ZIP)
  ls -l "$OUT"/Dorsena-*-win64.exe "$OUT"/Dorsena-*-win64.zip
  if [ "$TESTS" = 1 ]; then
    step "the installer under Wine"
    WINEPREFIX=$DORSENA_E2E_WINEPREFIX bash tests/e2e/installer_check.sh \
      "$OUT"/Dorsena-*-win64.exe build/dorsena-sim
  fi
fi
step "done in $(((SECONDS - START) / 60)) min $(((SECONDS - START) % 60)) s"
