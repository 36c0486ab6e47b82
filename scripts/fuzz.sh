#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan) in build-fuzz/ and
# runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS]              each target SECONDS long (default 60)
#   scripts/fuzz.sh [SECONDS] -DVAR=VALUE  more CMake settings for the build
#   scripts/fuzz.sh --help                 this text
# Each target keeps its corpus in build-fuzz/corpus/TARGET; what it finds goes
# to build-fuzz/findings/TARGET-crash-… (rerun one: build-fuzz/fuzz/TARGET FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; }

# Target and its seed folder, one pair per target.
TARGETS=(
  fuzz_OrvaneFraming:fuzz/seeds/orvane
  fuzz_OrvaneRecv:fuzz/seeds/orvane
  fuzz_WebDocs:fuzz/seeds/web
)

SECS=60
EXTRA=(-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -D?*) EXTRA+=("$1") ;;
    *[!0-9]*|"") echo "fuzz.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
    *) SECS=$1 ;;
  esac
  shift
done

bash scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DDORSENA_FUZZ=ON -DDORSENA_TESTS=OFF -DDORSENA_BENCH=OFF "${EXTRA[@]}"
cmake --build build-fuzz -j2 --target "${TARGETS[@]%%:*}"
mkdir -p build-fuzz/findings
for entry in "${TARGETS[@]}"; do
  name=${entry%%:*}
  seeds=${entry#*:}
  mkdir -p "build-fuzz/corpus/$name"
  echo "fuzz.sh: $name for $SECS s"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    "./build-fuzz/fuzz/$name" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=4096 \
    -detect_leaks=0 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name-" \
    "build-fuzz/corpus/$name" "$seeds"
done
