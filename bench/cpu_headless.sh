#!/usr/bin/env bash
# What monitoring costs without the window, measured from outside: Dorsena
# with its window (on a virtual X display) against Dorsena --headless, each
# without and with --mqtt to a private broker, alternately, on the TCP road
# and then the WEB road of dorsena-sim (8 inputs that change every 500 ms,
# 8 outputs). Prints CPU in % of one core (utime + stime over the measured
# window) and the resident size at the end (VmRSS), the medians and the
# ratios to the window's.
#   bench/cpu_headless.sh [--runs N] [--seconds S] [--warmup S] [--roads "tcp web"]
#                         [--build-dir DIR]
# Defaults: 3 runs of 15 s after 4 s of warm-up. Nothing else heavy should
# run beside it; on a shared machine run it under the build lock.
set -euo pipefail

usage() { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; }

RUNS=3
SECONDS_RUN=15
WARMUP=4
ROADS="tcp web"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=${2:?}; shift ;;
    --seconds) SECONDS_RUN=${2:?}; shift ;;
    --warmup) WARMUP=${2:?}; shift ;;
    --roads) ROADS=${2:?}; shift ;;
    --build-dir) BUILD=$(realpath -m "${2:?}"); shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "cpu_headless.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
for n in "$RUNS" "$SECONDS_RUN" "$WARMUP"; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] ||
    { echo "cpu_headless.sh: counts and seconds are whole numbers from 1" >&2; exit 2; }
done
for r in $ROADS; do
  case "$r" in tcp|web) ;; *) echo "cpu_headless.sh: roads are tcp and web" >&2; exit 2 ;; esac
done
MOSQUITTO=$(command -v mosquitto || echo /usr/sbin/mosquitto)
[ -x "$MOSQUITTO" ] || { echo "cpu_headless.sh: mosquitto not found" >&2; exit 1; }

if [ -z "${DORSENA_BENCH_DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "cpu_headless.sh: xvfb-run not found" >&2; exit 1; }
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORSENA_TESTS=OFF >/dev/null
  cmake --build "$BUILD" -j2 --target dorsena dorsena-sim >/dev/null
  road_count=$(echo "$ROADS" | wc -w)
  bound=$((road_count * (RUNS * 4 * (WARMUP + SECONDS_RUN + 5) + 30) + 30))
  exec timeout "$bound" xvfb-run -a -s "-screen 0 1280x800x24" \
    env DORSENA_BENCH_DISPLAY=1 bash "$0" --runs "$RUNS" --seconds "$SECONDS_RUN" \
    --warmup "$WARMUP" --roads "$ROADS" --build-dir "$BUILD"
fi

DORSENA="$BUILD/dorsena"
SIM="$BUILD/dorsena-sim"
HZ=$(getconf CLK_TCK)
WORK=$(mktemp -d)
RUN_PID=""
SIM_PID=""
BROKER_PID=""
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
  stop "$BROKER_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
  echo "cpu_headless.sh: $*" >&2
  [ -f "$WORK/sim.log" ] && tail -n 20 "$WORK/sim.log" >&2
  [ -f "$WORK/app/out.log" ] && tail -n 20 "$WORK/app/out.log" >&2
  exit 1
}

cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
now_ns() { date +%s%N; }
requests() {
  if [ "$ROAD" = tcp ]; then grep -c 'read inputs' "$WORK/sim.log" || true
  else grep -c 'HTTP GET /fresh.xml' "$WORK/sim.log" || true; fi
}

# A private broker, and a subscriber that takes everything it gets.
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$PORT" >"$WORK/mosquitto.conf"
"$MOSQUITTO" -c "$WORK/mosquitto.conf" >"$WORK/broker.log" 2>&1 &
BROKER_PID=$!
sleep 0.5
mosquitto_sub -h 127.0.0.1 -p "$PORT" -t 'dorsena/#' >/dev/null 2>&1 &
SUB_PID=$!

# Runs Dorsena in the folder app with ARGS: warm-up, then the measured window.
measure() {
  local t0 t1 w0 w1 r0 r1
  rm -rf "$WORK/app"
  mkdir -p "$WORK/app"
  cp "$DORSENA" "$WORK/app/dorsena"
  printf '[Glob]\nIpAdr=%s\nTrack=1\n' "$ADDR" >"$WORK/app/Dorsena.ini"
  (cd "$WORK/app" && QT_QPA_PLATFORM=xcb exec ./dorsena "$@" >"$WORK/app/out.log" 2>&1) &
  RUN_PID=$!
  sleep "$WARMUP"
  kill -0 "$RUN_PID" 2>/dev/null || fail "dorsena $* ended during the warm-up"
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
  local min
  min=$([ "$ROAD" = tcp ] && echo $((SECONDS_RUN * 2)) || echo $((SECONDS_RUN / 2)))
  [ $((r1 - r0)) -ge "$min" ] || fail "dorsena $* sent $((r1 - r0)) requests: not monitoring"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

start_sim() {
  local mode=$1 addr="" i
  : >"$WORK/sim.log"
  "$SIM" --mode "$mode" --http-port 0 --orvane-port 0 --inputs 8 --outputs 8 --toggle-ms 500 \
    >>"$WORK/sim.log" 2>&1 &
  SIM_PID=$!
  for ((i = 0; i < 100; i++)); do
    addr=$(sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p" "$WORK/sim.log")
    [ -n "$addr" ] && break
    sleep 0.05
  done
  [ -n "$addr" ] || fail "the simulator did not start"
  ADDR=$addr
}

KINDS=("window" "headless" "window --mqtt" "headless --mqtt")
args_of() {
  case "$1" in
    window) ;;
    headless) echo --headless ;;
    "window --mqtt") echo --mqtt "mqtt://127.0.0.1:$PORT" ;;
    "headless --mqtt") echo --headless --mqtt "mqtt://127.0.0.1:$PORT" ;;
  esac
}
SUMMARY=()
for ROAD in $ROADS; do
  start_sim "$([ "$ROAD" = tcp ] && echo 0 || echo 3)"
  echo "== $ROAD: simulator at $ADDR, broker at 127.0.0.1:$PORT"
  declare -A C R
  for k in "${KINDS[@]}"; do C[$k]="" R[$k]=""; done
  for ((run = 1; run <= RUNS; run++)); do
    for k in "${KINDS[@]}"; do
      # shellcheck disable=SC2046
      measure $(args_of "$k")
      C[$k]+=" $CPU" R[$k]+=" $RSS"
      printf 'run %d  %-16s CPU %5s %%  RSS %5s MB\n' "$run" "$k" "$CPU" "$RSS"
    done
  done
  base=$(echo "${C[window]}" | median)
  for k in "${KINDS[@]}"; do
    mc=$(echo "${C[$k]}" | median) mr=$(echo "${R[$k]}" | median)
    SUMMARY+=("$(printf '%-4s %-16s %6s %6s   %6s' "$ROAD" "$k" "$mc" "$(ratio "$mc" "$base")" "$mr")")
  done
  unset C R
  stop "$SIM_PID"
  SIM_PID=""
done
stop "$SUB_PID"

echo
echo "Medians of $RUNS runs of ${SECONDS_RUN} s (CPU in % of one core, x the window's; RSS in MB):"
printf '%-4s %-16s %6s %6s   %6s\n' "" "" "CPU" "x" "RSS"
printf '%s\n' "${SUMMARY[@]}"
