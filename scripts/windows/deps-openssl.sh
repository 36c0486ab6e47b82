#!/usr/bin/env bash
# OpenSSL's two libraries for Windows (libcrypto-3-x64.dll, libssl-3-x64.dll,
# their import libraries and headers), for libmosquitto's TLS: built from
# Debian's openssl source package with MinGW-w64, once, into a cache entry of
# their own (openssl-KEY, KEY a hash of this recipe, the toolchain file, the
# tools' versions and the source version; entry-key.sh).
#   scripts/windows/deps-openssl.sh CACHE   build what CACHE lacks; print the folder
# The folder is the last line of standard output, after the build's log.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RECIPE=$HERE/$(basename "$0")
CACHE=${1:?usage: deps-openssl.sh CACHE}
mkdir -p "$CACHE"
CACHE=$(cd "$CACHE" && pwd)
cd "$HERE/../.."
. scripts/windows/entry-key.sh
say() { echo "deps-openssl.sh: $*" >&2; }

VER=$(release_version openssl)
KEY=$(entry_key "$RECIPE" "openssl $VER")
PREFIX=$CACHE/openssl-$KEY

exec 9>"$CACHE/lock"
flock 9
if [ -f "$PREFIX/.done" ]; then
  echo "$PREFIX"
  exit 0
fi
say "building OpenSSL $VER for Windows into $PREFIX (once)"
START=$SECONDS
WORK=$CACHE/work-$KEY
rm -rf "$PREFIX" "$WORK"
bash scripts/windows/apt-source.sh "$WORK" "openssl=$VER"
SRC=$(find "$WORK/src" -maxdepth 1 -type d -name 'openssl-*' | head -1)

# The libraries alone: no programs, tests or manuals (build_libs, install_dev).
# Where the libraries look for openssl.cnf, engines and providers is compiled
# in; the prefix would give a path on this machine, which on Windows names a
# folder on the current drive that any user may create. OpenSSL's own places
# for Windows are writable by administrators only.
WIN_SSL="C:/Program Files/Common Files/SSL"
(
  cd "$SRC"
  ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix \
    --prefix="$PREFIX" --libdir=lib shared no-tests
  sed -i -e "s|^OPENSSLDIR=.*|OPENSSLDIR=$WIN_SSL|" \
    -e "s|^ENGINESDIR=.*|ENGINESDIR=$WIN_SSL/engines-3|" \
    -e "s|^MODULESDIR=.*|MODULESDIR=$WIN_SSL/ossl-modules|" Makefile
  [ "$(grep -c "^[A-Z]*DIR=$WIN_SSL" Makefile)" = 3 ] ||
    { say "the Makefile no longer sets OPENSSLDIR, ENGINESDIR and MODULESDIR"; exit 1; }
  make -j2 build_libs
  make install_dev DESTDIR="$WORK/stage"
)
# The entry appears whole or not at all.
STAGE=$WORK/stage$PREFIX
rm -f "$STAGE/lib/libcrypto.a" "$STAGE/lib/libssl.a" # built beside the DLLs, used by nothing
touch "$STAGE/.done"
mv "$STAGE" "$PREFIX"
rm -rf "$WORK"
say "done in $(((SECONDS - START) / 60)) min $(((SECONDS - START) % 60)) s"
echo "$PREFIX"
