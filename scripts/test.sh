#!/usr/bin/env bash
# Builds Dorsena and runs all its tests (ctest), installing what they need first.
#   scripts/test.sh                  build in build/ and run the tests
#   scripts/test.sh --sanitize       the same with AddressSanitizer and
#                                    UndefinedBehaviorSanitizer, in build-asan/
#   scripts/test.sh ... -DVAR=VALUE  more CMake settings for this build, e.g.
#                                    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON (as the CI)
#   scripts/test.sh --help           this text
# One test: ctest --test-dir build -R NAME (README, "Contributing").
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; }

DIR=build
FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# The folder's cache keeps settings between runs: a setting not given now is reset.
EXTRA=(-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize)
      DIR=build-asan
      FLAGS=(-DCMAKE_BUILD_TYPE=Debug -DDORSENA_SANITIZE=ON) ;;
    -D?*) EXTRA+=("$1") ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh
cmake -S . -B "$DIR" "${FLAGS[@]}" "${EXTRA[@]}"
cmake --build "$DIR" -j2
QT_QPA_PLATFORM=offscreen ctest --test-dir "$DIR" --output-on-failure -j2
