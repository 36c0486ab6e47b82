#!/usr/bin/env bash
# What monitoring costs, measured from outside against the floor: a bare window
# of the main window's size with an idle 10 ms timer (bench/floor_window.cpp).
# Builds both in a folder of its own, starts dorsena-sim (8 inputs, 8 outputs,
# nothing changing) on the TCP road, then on the WEB road, and on a virtual X
# display runs the floor and Dorsena alternately, each for a warm-up and then a
# measured window. Dorsena resumes monitoring the simulator from its
# Dorsena.ini; a second pass opens the debug log ("Debug=1").
# Prints CPU in % of one core (utime + stime over the measured window) and the
# resident size at the end (VmRSS), the medians of all runs and their ratios.
#   bench/cpu_vs_floor.sh [--runs N] [--seconds S] [--warmup S]
#                         [--roads "tcp web"] [--debug "0 1"] [--build-dir DIR]
# Defaults: 3 runs of 15 s after 4 s of warm-up, both roads, debug log closed
# and open. Nothing else heavy should run beside it (the figures are CPU time).
set -euo pipefail

usage() { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; }

RUNS=3
SECONDS_RUN=15
WARMUP=4
ROADS="tcp web"
DEBUGS="0 1"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=${2:?}; shift ;;
    --seconds) SECONDS_RUN=${2:?}; shift ;;
    --warmup) WARMUP=${2:?}; shift ;;
    --roads) ROADS=${2:?}; shift ;;
    --debug) DEBUGS=${2:?}; shift ;;
    --build-dir) BUILD=$(realpath -m "${2:?}"); shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "cpu_vs_floor.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
for n in "$RUNS" "$SECONDS_RUN" "$WARMUP"; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] ||
    { echo "cpu_vs_floor.sh: counts and seconds are whole numbers from 1" >&2; exit 2; }
done
for r in $ROADS; do
  case "$r" in tcp|web) ;; *) echo "cpu_vs_floor.sh: roads are tcp and web" >&2; exit 2 ;; esac
done
for d in $DEBUGS; do
  case "$d" in 0|1) ;; *) echo "cpu_vs_floor.sh: --debug takes 0, 1 or \"0 1\"" >&2; exit 2 ;; esac
done

if [ -z "${DORSENA_BENCH_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "cpu_vs_floor.sh: xvfb-run not found" >&2; exit 1; }
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORSENA_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target dorsena dorsena-sim floor_window >/dev/null
  # One bound for everything: every run, its warm-up and some slack per road.
  road_count=$(echo "$ROADS" | wc -w)
  debug_count=$(echo "$DEBUGS" | wc -w)
  bound=$((road_count * (debug_count * RUNS * 2 * (WARMUP + SECONDS_RUN + 5) + 30) + 30))
  exec timeout "$bound" xvfb-run -a -s "-screen 0 1280x800x24" \
    env DORSENA_BENCH_DISPLAY=1 bash "$0" --runs "$RUNS" --seconds "$SECONDS_RUN" \
    --warmup "$WARMUP" --roads "$ROADS" --debug "$DEBUGS" --build-dir "$BUILD"
fi

DORSENA="$BUILD/dorsena"
SIM="$BUILD/dorsena-sim"
FLOOR="$BUILD/bench/floor_window"
HZ=$(getconf CLK_TCK)
WORK=$(mktemp -d)
RUN_PID=""
SIM_PID=""
stop() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$RUN_PID"
  stop "$SIM_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
  echo "cpu_vs_floor.sh: $*" >&2
  [ -f "$WORK/sim.log" ] && tail -n 20 "$WORK/sim.log" >&2
  exit 1
}

# utime + stime of the whole process in clock ticks; the name in brackets may hold blanks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
now_ns() { date +%s%N; }
# Requests of the simulator's record that show Dorsena monitoring.
requests() {
  if [ "$ROAD" = tcp ]; then grep -c 'read inputs' "$WORK/sim.log" || true
  else grep -c 'HTTP GET /fresh.xml' "$WORK/sim.log" || true; fi
}

# Runs one program in folder $2 ($1 relative to it): warm-up, then the measured
# window. Sets CPU (% of one core) and RSS (MB).
measure() {
  local prog=$1 dir=$2 t0 t1 w0 w1 r0 r1
  (cd "$dir" && QT_QPA_PLATFORM=xcb exec "$prog" >"$dir/out.log" 2>&1) &
  RUN_PID=$!
  sleep "$WARMUP"
  kill -0 "$RUN_PID" 2>/dev/null || fail "$prog ended during the warm-up"
  r0=$(requests)
  t0=$(cpu_ticks "$RUN_PID")
  w0=$(now_ns)
  sleep "$SECONDS_RUN"
  t1=$(cpu_ticks "$RUN_PID")
  w1=$(now_ns)
  RSS=$(rss_kb "$RUN_PID" | awk '{ printf "%.1f", $1 / 1024 }')
  r1=$(requests)
  stop "$RUN_PID"
  RUN_PID=""
  CPU=$(awk -v t="$((t1 - t0))" -v hz="$HZ" -v ns="$((w1 - w0))" \
    'BEGIN { printf "%.2f", 100 * t / hz / (ns / 1e9) }')
  REQS=$((r1 - r0))
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

start_sim() {
  local mode=$1 addr="" i
  : >"$WORK/sim.log"
  "$SIM" --mode "$mode" --http-port 0 --orvane-port 0 --inputs 8 --outputs 8 \
    --in-names "Door,Window,Motion,Smoke,Water,Button,Key,Power" \
    --out-names "Light,Fan,Heater,Pump,Siren,Lock,Valve,Spare" >>"$WORK/sim.log" 2>&1 &
  SIM_PID=$!
  for ((i = 0; i < 100; i++)); do
    addr=$(sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p" "$WORK/sim.log")
    [ -n "$addr" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$addr" ] || fail "the simulator did not start"
  ADDR=$addr
}

SUMMARY=()
for ROAD in $ROADS; do
  start_sim "$([ "$ROAD" = tcp ] && echo 0 || echo 3)"
  for DEBUG in $DEBUGS; do
    label="$ROAD, debug log $([ "$DEBUG" = 1 ] && echo open || echo closed)"
    echo "== $label: simulator at $ADDR"
    fc=() fr=() dc=() dr=()
    for ((run = 1; run <= RUNS; run++)); do
      mkdir -p "$WORK/floor"
      measure "$FLOOR" "$WORK/floor"
      fc+=("$CPU") fr+=("$RSS")
      echo "run $run  floor    CPU $CPU %  RSS $RSS MB"

      # The settings file lives beside the executable: a copy in a folder of its own.
      rm -rf "$WORK/app"
      mkdir -p "$WORK/app"
      cp "$DORSENA" "$WORK/app/dorsena"
      printf '[Glob]\nIpAdr=%s\nTrack=1\nDebug=%s\n' "$ADDR" "$DEBUG" >"$WORK/app/Dorsena.ini"
      measure ./dorsena "$WORK/app"
      # About three cycles a second on TCP, one read a second on WEB.
      min=$([ "$ROAD" = tcp ] && echo $((SECONDS_RUN * 2)) || echo $((SECONDS_RUN / 2)))
      [ "$REQS" -ge "$min" ] || fail "Dorsena sent $REQS requests in ${SECONDS_RUN} s: not monitoring"
      dc+=("$CPU") dr+=("$RSS")
      echo "run $run  Dorsena  CPU $CPU %  RSS $RSS MB  ($REQS requests)"
    done
    mfc=$(echo "${fc[*]}" | median) mfr=$(echo "${fr[*]}" | median)
    mdc=$(echo "${dc[*]}" | median) mdr=$(echo "${dr[*]}" | median)
    SUMMARY+=("$(printf '%-22s %8s %8s %6s   %8s %8s %6s' "$label" "$mfc" "$mdc" \
      "$(ratio "$mdc" "$mfc")" "$mfr" "$mdr" "$(ratio "$mdr" "$mfr")")")
  done
  stop "$SIM_PID"
  SIM_PID=""
done

echo
echo "Medians of $RUNS runs of ${SECONDS_RUN} s (CPU in % of one core, RSS in MB):"
printf '%-22s %8s %8s %6s   %8s %8s %6s\n' "" "floor" "Dorsena" "x" "floor" "Dorsena" "x"
printf '%-22s %8s %8s %6s   %8s %8s %6s\n' "" "CPU" "CPU" "" "RSS" "RSS" ""
printf '%s\n' "${SUMMARY[@]}"
