#!/usr/bin/env bash
# Both roads end to end with the real programs on a virtual X display: dorsena
# resumes monitoring a dorsena-sim module, and the simulator's record shows what
# the program asked for; a click on output 1's On button must switch the module's
# output, and closing the window must save "Track=1". Last, two modules that flood
# the connection while the debug log is open, one with frame starts and one with
# thousands of good frames before every answer: the window must still close at
# once and save its settings, and under the frames its I/O cycle must go on.
#   e2e_roads.sh DORSENA DORSENA_SIM [--screenshots DIR] [--in-place]
# --in-place runs DORSENA where it stands (an installed program) instead of a
# copy in a folder of its own; its settings file is then written there.
# Exit 77 when the tools it needs are missing (ctest counts that as skipped).
set -euo pipefail

BIN=$(realpath "${1:?usage: e2e_roads.sh DORSENA DORSENA_SIM [--screenshots DIR]}")
SIM=$(realpath "${2:?usage: e2e_roads.sh DORSENA DORSENA_SIM [--screenshots DIR]}")
SHOTS=""
IN_PLACE=""
ARGS=("$@")
for ((a = 2; a < ${#ARGS[@]}; a++)); do
  case "${ARGS[a]}" in
    --screenshots) SHOTS=$(realpath -m "${ARGS[a + 1]:?--screenshots needs a folder}"); ((++a)) ;;
    --in-place) IN_PLACE=1 ;;
    *) echo "e2e_roads.sh: unknown argument ${ARGS[a]}" >&2; exit 2 ;;
  esac
done
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app_run.sh
. "$HERE/app_run.sh"
# Sanitizer builds: the X libraries' own leaks are not ours (as under ctest).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# One bound for everything, the X server included.
on_display 85 1280x800x24 ${SHOTS:+import} -- "$@"

WORK=$(mktemp -d)
APP_PID=""
SIM_PID=""
stop() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$APP_PID"
  stop "$SIM_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

ROAD=""
fail() {
  echo "FAIL ($ROAD): $*"
  for f in sim.log app/dorsena.log app/Dorsena.ini; do
    [ -f "$WORK/$f" ] && { echo "--- $f"; tail -n 60 "$WORK/$f"; }
  done
  exit 1
}

# The simulator's log. The background shell makes the file, so it may not be
# there yet when we first look: read it as empty until it is.
sim_log() { if [ -f "$WORK/sim.log" ]; then cat "$WORK/sim.log"; fi; }
# Its record: "<ms> ms  <what>", one line per event.
record() { sim_log | sed -n 's/^ *\([0-9]*\) ms  //p'; }
count() { record | grep -c -- "$1" || true; }
# Milliseconds of every line matching $1.
times() { sim_log | grep -- "$1" | sed 's/^ *\([0-9]*\) ms.*/\1/' || true; }
# Polls (every 50 ms, at most $2 s) until the record has $3 lines matching $1.
wait_for() {
  local pattern=$1 secs=$2 n=${3:-1} i
  for ((i = 0; i < secs * 20; i++)); do
    [ "$(count "$pattern")" -ge "$n" ] && return 0
    kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator ended"
    kill -0 "$APP_PID" 2>/dev/null || fail "dorsena ended"
    sleep 0.05
  done
  fail "waited ${secs} s for $n x '$pattern'"
}
# Smallest and middle gap between successive lines matching $1, from the $2-th on.
gaps() {
  times "$1" | tail -n +"$2" | awk 'NR > 1 { print $1 - prev } { prev = $1 }' | sort -n |
    awk '{ g[NR] = $1 } END { if (NR == 0) print "0 0"; else print g[1], g[int((NR + 1) / 2)] }'
}

# run_road tcp|web|flood|frames. A flood is a module in TCP-server mode that, once
# connected, sends nothing but "*a" without end; under frames it puts 2000 good
# answers that change nothing before every answer, 18 KB a read. Dorsena watches
# either with the debug log open and must still answer its window's close.
run_road() {
  local kind=$1 mode=0 debug=0
  ROAD=$(echo "$kind" | tr a-z A-Z)
  rm -rf "$WORK/app" "$WORK/sim.log"
  if [ -n "$IN_PLACE" ]; then
    ln -s "$(dirname "$BIN")" "$WORK/app"
  else
    mkdir -p "$WORK/app"
  fi

  local extra=()
  if [ "$kind" = web ]; then
    mode=3
  elif [ "$kind" = flood ]; then
    extra=(--orv-flood)
    debug=1
  elif [ "$kind" = frames ]; then
    extra=(--orv-frames-before 2000)
    debug=1
  fi
  # For pictures, inputs that change by themselves.
  [ -z "$SHOTS" ] || [ "$kind" = flood ] || [ "$kind" = frames ] || extra=(--toggle-ms 230)
  "$SIM" --mode "$mode" --http-port 0 --orvane-port 0 --inputs 8 --outputs 8 \
    --in-names "Door,Window,Motion,Smoke,Water,Button,Key,Power" \
    --out-names "Light,Fan,Heater,Pump,Siren,Lock,Valve,Spare" \
    ${extra[@]+"${extra[@]}"} >"$WORK/sim.log" 2>&1 &
  SIM_PID=$!
  # The simulator prints its address only once all its ports listen (at most 15 s).
  local addr="" i
  for ((i = 0; i < 300; i++)); do
    addr=$(record | sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p")
    [ -n "$addr" ] && break
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$addr" ] || fail "the simulator did not start listening"

  # The settings file lives beside the executable: a copy in a folder of its own.
  [ -n "$IN_PLACE" ] || app_copy "$BIN" "$WORK/app"
  printf '[Glob]\nIpAdr=%s\nTrack=1\nDebug=%s\n' "$addr" "$debug" >"$WORK/app/Dorsena.ini"
  (cd "$WORK/app" && exec "${APP_CMD[@]}" >"$WORK/app/dorsena.log" 2>&1) &
  APP_PID=$!

  local win=""
  for ((i = 0; i < APP_START_S * 20; i++)); do
    win=$(xdotool search --onlyvisible --name '^Dorsena v\.' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    kill -0 "$APP_PID" 2>/dev/null || fail "dorsena ended before showing its window"
    sleep 0.05
  done
  [ -n "$win" ] || fail "no Dorsena window"

  # The settings document comes first, about a second after the window.
  wait_for 'HTTP GET /settings.xml' 10
  [ "$(record | grep -m1 '^HTTP \|^ORV ')" = "HTTP GET /settings.xml" ] ||
    fail "the first request is not the settings document"

  local min mid
  if [ "$kind" = flood ]; then
    wait_for 'ORV connected' 10
    # A second and a half of it, frame starts logged as they come.
    sleep 1.5
  elif [ "$kind" = frames ]; then
    # Every name and then the cycle, each answer behind its 2000 frames.
    wait_for 'name of output 8' 15
    wait_for 'read inputs' 10 6
    read -r min mid < <(gaps 'read inputs' 2)
    echo "$ROAD: I/O cycle every ${mid} ms (shortest ${min} ms)"
    [ "$min" -ge 250 ] && [ "$mid" -le 600 ] || fail "I/O cycle gaps: shortest $min, middle $mid ms"
  elif [ "$mode" = 0 ]; then
    wait_for 'name of output 8' 10
    local names
    names=$(record | sed -n 's/^ORV sig \([78]\) name of \(input\|output\) \([0-9]*\):.*/\1\3/p' |
      head -n 16 | tr '\n' ' ')
    [ "$names" = "71 72 73 74 75 76 77 78 81 82 83 84 85 86 87 88 " ] ||
      fail "names asked in the order: $names"
    # Inputs and outputs first, then the cycle: outputs, inputs, about every 300 ms.
    wait_for 'read inputs' 10 6
    read -r min mid < <(gaps 'read inputs' 2)
    echo "$ROAD: I/O cycle every ${mid} ms (shortest ${min} ms)"
    [ "$min" -ge 250 ] && [ "$mid" -le 600 ] || fail "I/O cycle gaps: shortest $min, middle $mid ms"
    wait_for 'read outputs' 10 2
  else
    wait_for 'HTTP GET /fresh.xml' 15 4
    read -r min mid < <(gaps 'HTTP GET /fresh.xml' 1)
    echo "$ROAD: live state read every ${mid} ms (shortest ${min} ms)"
    [ "$min" -ge 900 ] && [ "$mid" -le 1500 ] || fail "live-state gaps: shortest $min, middle $mid ms"
    [ "$(count 'ORV')" -eq 0 ] || fail "Orvane traffic in WEB mode"
  fi

  if [ "$kind" != flood ] && [ "$kind" != frames ]; then
    # Output 1's On button. Tiles of 8 inputs in rows of 4 at 904 px: the outputs
    # start at 156 in the tile area, which begins 38 px below the window's top;
    # the button stands at (92, 22) in its tile, 41 x 22.
    local per_row=$(((904 - 4 - 193) / 197 + 1)) rows out_top
    rows=$(((8 + per_row - 1) / per_row))
    out_top=$((28 + rows * 52 - 4 + 28))
    xdotool mousemove --window "$win" $((4 + 92 + 20)) $((38 + out_top + 22 + 11)) click 1
    if [ "$mode" = 0 ]; then
      wait_for 'set outputs 1=on 2=off' 5
    else
      wait_for 'HTTP GET /set.xml?type=s&id=1$' 5
    fi
    wait_for '^outputs 10000000$' 5
    [ "$(count 'HTTP GET /set.xml')" -eq "$([ "$mode" = 0 ] && echo 0 || echo 1)" ] ||
      fail "set.xml requests: $(count 'HTTP GET /set.xml')"

    if [ -n "$SHOTS" ]; then
      # One more answer after the switch, so the tile shows it.
      if [ "$mode" = 0 ]; then
        wait_for 'read inputs' 5 "$(($(count 'read inputs') + 2))"
      else
        wait_for 'HTTP GET /fresh.xml' 5 "$(($(count 'HTTP GET /fresh.xml') + 1))"
      fi
      mkdir -p "$SHOTS"
      import -window "$win" "$SHOTS/road-$(echo "$ROAD" | tr A-Z a-z).png" ||
        fail "no screenshot"
    fi
  fi

  python3 "$HERE/x11_close.py" "$win" || fail "could not send the close request"
  # A window that answers closes at once; under the flood, 3 s is already a stall
  # (beyond the time the platform takes to end a process, APP_EXIT_S).
  local polls=200
  [ "$kind" = flood ] || [ "$kind" = frames ] && polls=$((60 + APP_EXIT_S * 20))
  for ((i = 0; i < polls; i++)); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "dorsena still runs after the close request"
  local rc=0
  wait "$APP_PID" || rc=$?
  APP_PID=""
  [ "$rc" -eq 0 ] || fail "dorsena ended with $rc"
  ini_text "$WORK/app/Dorsena.ini" | grep -qx 'Track=1' || fail "Dorsena.ini lacks Track=1"
  ini_text "$WORK/app/Dorsena.ini" | grep -qx "IpAdr=$addr" || fail "Dorsena.ini lacks IpAdr=$addr"
  stop "$SIM_PID"
  SIM_PID=""
  echo "PASS $ROAD"
}

run_road tcp
run_road web
run_road flood
run_road frames
