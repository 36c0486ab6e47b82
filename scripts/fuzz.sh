#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Targets: fuzz_OrvaneFraming fuzz_OrvaneRecv fuzz_WebDocs (default: all).
# Findings are written to build-fuzz/findings/<target>-*.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS="${1:-60}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_OrvaneFraming fuzz_OrvaneRecv fuzz_WebDocs)
bash scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DDORSENA_FUZZ=ON -DDORSENA_TESTS=OFF -DDORSENA_BENCH=OFF
cmake --build build-fuzz -j2 --target "${TARGETS[@]}"
mkdir -p build-fuzz/findings
for t in "${TARGETS[@]}"; do
  case "$t" in
    fuzz_WebDocs) seeds=fuzz/seeds/web ;;
    *) seeds=fuzz/seeds/orvane ;;
  esac
  mkdir -p "build-fuzz/corpus/$t"
  echo "== $t for $SECS s"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    "./build-fuzz/fuzz/$t" -max_total_time="$SECS" -timeout=10 -rss_limit_mb=4096 \
    -detect_leaks=0 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
    "build-fuzz/corpus/$t" "$seeds"
done
