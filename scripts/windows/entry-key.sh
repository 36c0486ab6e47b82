# Sourced by scripts/build-windows.sh and the recipes of the Windows cache:
#   entry_key RECIPE SOURCES    the key a recipe names its cache entry by
#   release_version PACKAGE     the package's version in the release's own suite
# Run from the checkout's root (the toolchain file's path is relative to it).

# A hash of the recipe, the toolchain file, the compiler, CMake and the source
# versions (SOURCES). scripts/windows/deps.sh computes the same inline.
entry_key() { # RECIPE SOURCES
  {
    cat "$1" cmake/mingw-w64-x86_64.cmake
    x86_64-w64-mingw32-g++-posix --version | head -1
    cmake --version | head -1
    echo "$2"
  } | sha256sum | cut -c1-16
}

# The version of PACKAGE in the release's own suite (bookworm/main), read from
# the system's package lists, so without the network. Not the security suite:
# its source files were not always served (404 for a .dsc it listed), and the
# point releases carry its fixes.
release_version() { # PACKAGE
  local suite version
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")/main
  version=$(apt-cache madison "$1" | awk -F' [|] ' -v s=" $suite " 'index($3, s) { print $2; exit }')
  [ -n "$version" ] || { echo "entry-key.sh: no $1 in $suite (apt-get update?)" >&2; return 1; }
  echo "${version%+b[0-9]*}" # a binary-only rebuild names the same source
}
