#!/usr/bin/env bash
# Two modules side by side: two dorsena windows from one program, each started
# with a settings file of its own (--settings), each watching its own simulator.
# Closing them must leave each file with its own address and place, and the
# settings file beside the program untouched. A third window names a file that
# does not exist yet: it is made at close. Last, a run with --record is killed
# once rows stand in its file: what was written stays, in whole lines, up to
# the last second. Ctrl+H
# on a window opens its History window.
#   e2e_instances.sh DORSENA DORSENA_SIM [--screenshot FILE]
# --screenshot takes a picture of the History window (docs/history.png).
# Exit 77 when the tools it needs are missing (ctest counts that as skipped).
set -euo pipefail

BIN=$(realpath "${1:?usage: e2e_instances.sh DORSENA DORSENA_SIM}")
SIM=$(realpath "${2:?usage: e2e_instances.sh DORSENA DORSENA_SIM}")
SHOT=""
if [ "${3:-}" = "--screenshot" ]; then
  SHOT=$(realpath -m "${4:?--screenshot needs a file}")
fi
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app_run.sh
. "$HERE/app_run.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

on_display 80 1600x1000x24 ${SHOT:+import} -- "$@"

WORK=$(mktemp -d)
PIDS=()
stop() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
cleanup() {
  local p
  for p in ${PIDS[@]+"${PIDS[@]}"}; do stop "$p"; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
  echo "FAIL: $*"
  local f
  for f in "$WORK"/*.log "$WORK"/*/*.ini "$WORK"/*.csv; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
  done
  exit 1
}

# sim NAME INPUT-NAMES: a simulator in TCP-server mode; its address in $ADDR.
sim() {
  "$SIM" --mode 0 --http-port 0 --orvane-port 0 --inputs 3 --outputs 2 --toggle-ms "$3" \
    --in-names "$2" --out-names "Light,Fan" >"$WORK/sim-$1.log" 2>&1 &
  PIDS+=($!)
  local i
  ADDR=""
  for ((i = 0; i < 300; i++)); do
    ADDR=$(sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p" "$WORK/sim-$1.log" 2>/dev/null || true)
    [ -n "$ADDR" ] && return 0
    sleep 0.05
  done
  fail "simulator $1 did not start listening"
}

# app NAME ARGS...: dorsena in the background; its window id in $WIN.
app() {
  local name=$1 i
  shift
  (cd "$WORK/bin" && exec "${APP_CMD[@]}" "$@" >"$WORK/app-$name.log" 2>&1) &
  APP=$!
  PIDS+=("$APP")
  WIN=""
  for ((i = 0; i < APP_START_S * 20; i++)); do
    WIN=$(xdotool search --all --onlyvisible --pid "$APP" --name '^Dorsena v\.' 2>/dev/null | head -n1 || true)
    [ -n "$WIN" ] && return 0
    kill -0 "$APP" 2>/dev/null || fail "dorsena $name ended before showing its window"
    sleep 0.05
  done
  fail "no window of dorsena $name"
}

# close PID WIN: as a window manager asks; the program must end at once, with 0.
close() {
  local pid=$1 win=$2 i rc=0
  python3 "$HERE/x11_close.py" "$win" || fail "could not send the close request"
  for ((i = 0; i < 100 + APP_EXIT_S * 20; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && fail "dorsena $pid still runs after the close request"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "dorsena $pid ended with $rc"
}

# wait_file FILE PATTERN SECS: until a line of FILE matches.
wait_file() {
  local i
  for ((i = 0; i < $3 * 20; i++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "waited $3 s for '$2' in $1"
}

# The program in a folder of its own, so that the file beside it is ours to watch.
mkdir -p "$WORK/bin" "$WORK/hall" "$WORK/lab"
app_copy "$BIN" "$WORK/bin"

sim hall "Door,Window,Smoke" 230
ADDR_HALL=$ADDR
sim lab "Probe,Lid,Pedal" 0
ADDR_LAB=$ADDR
printf '[Glob]\nIpAdr=%s\nTrack=1\nLeft=40\nTop=60\nWidth=700\nHeight=420\n' "$ADDR_HALL" \
  >"$WORK/hall/Hall.ini"
printf '[Glob]\nIpAdr=%s\nTrack=1\nLeft=780\nTop=80\nWidth=720\nHeight=430\n' "$ADDR_LAB" \
  >"$WORK/lab/Lab.ini"

app hall --settings "$WORK/hall/Hall.ini" --record "$WORK/hall.csv"
PID_HALL=$APP WIN_HALL=$WIN
app lab --settings ../lab/Lab.ini
PID_LAB=$APP WIN_LAB=$WIN
app new --settings "$WORK/new/sub/New.ini"
PID_NEW=$APP WIN_NEW=$WIN

# Each watches its own module: the I/O cycle runs on both simulators.
for s in hall lab; do
  wait_file "$WORK/sim-$s.log" 'read inputs' 15
done
# Rows reach the record within a second of the baseline.
wait_file "$WORK/hall.csv" ',baseline,input,1,Door,' 5
wait_file "$WORK/hall.csv" ',link,,,,,Connect' 5
grep -q 'Probe' "$WORK/hall.csv" && fail "the hall's record holds the lab's inputs"

# Ctrl+H opens the hall's history, a window of its own.
xdotool windowfocus --sync "$WIN_HALL" 2>/dev/null || true
# A click on the bare tile area gives the window the keyboard (Wine's windows
# take it from a click, not from the X focus alone).
xdotool windowraise "$WIN_HALL" 2>/dev/null || true
xdotool mousemove --window "$WIN_HALL" 600 300 click 1
sleep 0.3
xdotool key ctrl+h
HIST=""
for ((i = 0; i < 100; i++)); do
  HIST=$(xdotool search --all --onlyvisible --pid "$PID_HALL" --name '^Dorsena - History$' 2>/dev/null | head -n1 || true)
  [ -n "$HIST" ] && break
  sleep 0.05
done
[ -n "$HIST" ] || fail "Ctrl+H showed no History window"
if [ -n "$SHOT" ]; then
  # Some seconds of inputs walking by themselves, the cursor over the timeline.
  xdotool windowmove "$HIST" 100 100 windowsize "$HIST" 980 640
  sleep 8
  # Zoomed to about 10 s, the cursor in the middle of it.
  xdotool mousemove --window "$HIST" 600 120 click --repeat 8 --delay 50 4
  xdotool mousemove --window "$HIST" 640 110
  sleep 0.5
  mkdir -p "$(dirname "$SHOT")"
  import -window "$HIST" "$SHOT" || fail "no screenshot"
fi

close "$PID_HALL" "$WIN_HALL"
close "$PID_LAB" "$WIN_LAB"
close "$PID_NEW" "$WIN_NEW"

check() {
  local file=$1 key=$2 want=$3 got
  got=$(ini_text "$file" | sed -n "s/^$key=//p")
  [ "$got" = "$want" ] || fail "$file: $key=$got, not $want"
}
check "$WORK/hall/Hall.ini" IpAdr "$ADDR_HALL"
check "$WORK/hall/Hall.ini" Left 40
check "$WORK/hall/Hall.ini" Top 60
check "$WORK/hall/Hall.ini" Width 700
check "$WORK/hall/Hall.ini" Track 1
check "$WORK/lab/Lab.ini" IpAdr "$ADDR_LAB"
check "$WORK/lab/Lab.ini" Left 780
check "$WORK/lab/Lab.ini" Top 80
check "$WORK/lab/Lab.ini" Width 720
[ -f "$WORK/new/sub/New.ini" ] || fail "the missing settings file was not made at close"
check "$WORK/new/sub/New.ini" IpAdr 192.168.1.254
check "$WORK/new/sub/New.ini" Track 0
[ -e "$WORK/bin/Dorsena.ini" ] && fail "the settings file beside the program was written"
echo "PASS two settings files"

# Killed while recording: the header once, whole lines, the rows so far kept.
app rec --settings "$WORK/hall/Hall.ini" --record "$WORK/hall.csv"
for ((i = 0; i < 100; i++)); do
  [ "$(grep -c ',baseline,' "$WORK/hall.csv")" -ge 10 ] && break
  sleep 0.05
done
[ "$(grep -c ',baseline,' "$WORK/hall.csv")" -ge 10 ] || fail "the second run's baseline is not in the record"
# Let the rows of some toggles more come, then kill: the newest row kept is
# at most a second older than the kill, and the half second within which
# the next I/O cycle sees a toggle.
sleep 2
KILLED_MS=$(date +%s%3N)
kill -KILL "$APP"
wait "$APP" 2>/dev/null || true
LAST=$(tail -n 1 "$WORK/hall.csv" | cut -d, -f1)
LAST_MS=$(date -d "$LAST" +%s%3N) || fail "the record's last row has no time: $LAST"
[ $((KILLED_MS - LAST_MS)) -le 1500 ] ||
  fail "the record lost more than the last second: last row $LAST, killed $((KILLED_MS - LAST_MS)) ms later"
[ "$(grep -c 'time,kind,side,number,name,state,text' "$WORK/hall.csv")" -eq 1 ] ||
  fail "the record's header is not there once"
[ "$(head -c 3 "$WORK/hall.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "the record does not start with a byte-order mark"
[ "$(tail -c 2 "$WORK/hall.csv" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
  fail "the record ends in the middle of a line"
[ "$(grep -c ',link,,,,,Start' "$WORK/hall.csv")" -eq 2 ] || fail "not one Start per run in the record"
echo "PASS record after a kill"
