#!/usr/bin/env bash
# The bridge end to end: dorsena --headless --mqtt bridges dorsena-sim to a
# private mosquitto on both roads, without a display (Linux) or under Wine. A
# subscriber must see availability, states, names, info and events; a set
# command published to the broker must switch the simulator's output; the
# system's stop request must end it with status 0 within 2 s, after
# "offline" and with its record on the disk; SIGKILL must leave the last will;
# a wrong password must end it with status 3.
#   e2e_bridge.sh DORSENA DORSENA_SIM
# Exit 77 when the tools it needs are missing (ctest counts that as skipped).
set -euo pipefail

BIN=$(realpath "${1:?usage: e2e_bridge.sh DORSENA DORSENA_SIM}")
SIM=$(realpath "${2:?usage: e2e_bridge.sh DORSENA DORSENA_SIM}")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app_run.sh
. "$HERE/app_run.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for tool in mosquitto mosquitto_sub mosquitto_pub mosquitto_passwd python3; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || need "$tool"
done
PATH=$PATH:/usr/sbin
if [[ "$BIN" == *.exe ]]; then
  # Wine itself needs a display for the program's hidden window, which hears
  # taskkill; the Linux program is run with none at all.
  on_display 200 1280x800x24 -- "$@"
  STOP_WAY=taskkill
else
  unset DISPLAY WAYLAND_DISPLAY
  STOP_WAY=SIGTERM
fi

WORK=$(mktemp -d)
PIDS=()
APP_PID=""
cleanup() {
  local p
  for p in "$APP_PID" "${PIDS[@]}"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
  done
  rm -rf "$WORK"
  return 0
}
trap cleanup EXIT
trap 'exit 143' TERM INT

STEP=""
fail() {
  echo "FAIL ($STEP): $*"
  for f in sim.log sub.log app/dorsena.log broker.log; do
    [ -f "$WORK/$f" ] && { echo "--- $f"; tail -n 40 "$WORK/$f"; }
  done
  exit 1
}
# Polls (every 50 ms, at most $3 s) until file $1 has a line matching $2.
wait_line() {
  local file=$1 pattern=$2 secs=$3 i
  for ((i = 0; i < secs * 20; i++)); do
    grep -qa -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "waited ${secs} s for '$pattern' in $(basename "$file")"
}
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
ms() { date +%s%3N; }

# The broker: a user and its password, nothing anonymous.
PORT=$(free_port)
mosquitto_passwd -b -c "$WORK/passwd" dorsena secret >/dev/null 2>&1
printf 'listener %s 127.0.0.1\nallow_anonymous false\npassword_file %s\npersistence false\n' \
  "$PORT" "$WORK/passwd" >"$WORK/mosquitto.conf"
[ "$(id -u)" -ne 0 ] || echo "user root" >>"$WORK/mosquitto.conf"
mosquitto -c "$WORK/mosquitto.conf" >"$WORK/broker.log" 2>&1 &
PIDS+=($!)
SUB=(-h 127.0.0.1 -p "$PORT" -u dorsena -P secret)
for ((i = 0; i < 100; i++)); do
  mosquitto_pub "${SUB[@]}" -t probe -m x 2>/dev/null && break
  sleep 0.05
done
mosquitto_sub "${SUB[@]}" -v -t 'dorsena/#' -t 'homeassistant/#' >"$WORK/sub.log" 2>&1 &
PIDS+=($!)
echo secret >"$WORK/password"
mkdir -p "$WORK/app"
app_copy "$BIN" "$WORK/app"
APP_ARGS=(--headless --mqtt "mqtt://dorsena@127.0.0.1:$PORT" --mqtt-password-file
  "$(if [[ "$BIN" == *.exe ]]; then echo "Z:${WORK//\//\\}\\password"; else echo "$WORK/password"; fi)"
  --mqtt-commands --mqtt-discovery --settings Hall.ini --record rec.csv)

start_app() {
  (cd "$WORK/app" && exec "${APP_CMD[@]}" "$@" >"$WORK/app/dorsena.log" 2>&1) &
  APP_PID=$!
}
# Asks the program to stop as a service manager would; its status and the
# milliseconds it took to end in STOP_RC and STOP_MS. Not in a subshell: only
# the shell that started the program can wait for it.
stop_app() {
  local start i rc=0
  start=$(ms)
  if [ "$STOP_WAY" = taskkill ]; then
    wine taskkill /IM dorsena.exe >/dev/null 2>&1 || true
  else
    kill -TERM "$APP_PID"
  fi
  for ((i = 0; i < (4 + APP_EXIT_S) * 20; i++)); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "dorsena still runs after the stop request"
  wait "$APP_PID" || rc=$?
  APP_PID=""
  STOP_RC=$rc
  STOP_MS=$(($(ms) - start))
}

run_road() {
  local road=$1 mode=0 addr="" i
  STEP=$road
  [ "$road" = WEB ] && mode=3
  # The last road's log goes first: read before the new simulator has
  # truncated it, it would give the old simulator's address.
  rm -f "$WORK/sim.log"
  "$SIM" --mode "$mode" --http-port 0 --orvane-port 0 --toggle-ms 400 \
    --in-names "Door,Win/dow,Mo+ti#on,Dveře,5,6,7,8" >"$WORK/sim.log" 2>&1 &
  local sim=$!
  PIDS+=($sim)
  for ((i = 0; i < 300; i++)); do
    addr=$(sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p" "$WORK/sim.log" 2>/dev/null)
    [ -n "$addr" ] && break
    sleep 0.05
  done
  [ -n "$addr" ] || fail "the simulator did not start"
  printf '[Glob]\r\nIpAdr=%s\r\nTrack=0\r\n' "$addr" >"$WORK/app/Hall.ini"
  cp "$WORK/app/Hall.ini" "$WORK/Hall.before"
  rm -f "$WORK/app/rec.csv"
  local from
  from=$(wc -l <"$WORK/sub.log")

  start_app "${APP_ARGS[@]}"
  local sub="$WORK/sub.$road"
  for ((i = 0; i < (20 + APP_SLOW_S / 4) * 20; i++)); do
    tail -n +"$((from + 1))" "$WORK/sub.log" >"$sub"
    grep -q '^dorsena/1/availability online' "$sub" &&
      grep -q '^dorsena/1/input/8 [01]$' "$sub" && grep -q '^dorsena/1/output/8 0$' "$sub" && break
    kill -0 "$APP_PID" 2>/dev/null || fail "dorsena ended"
    sleep 0.05
  done
  grep -q '^dorsena/1/availability online' "$sub" || fail "never online"
  grep -qx "dorsena/1/info .*\"road\":\"$road\".*" "$sub" || fail "no info naming the road"
  grep -qx 'dorsena/1/input/2/name Win/dow' "$sub" || fail "name with a slash"
  grep -qx 'dorsena/1/input/3/name Mo+ti#on' "$sub" || fail "name with wildcards"
  grep -qx 'dorsena/1/input/4/name Dveře' "$sub" || fail "name with other letters"
  grep -q '^dorsena/1/event {.*"kind":"baseline"' "$sub" || fail "no baseline event"
  grep -q '^homeassistant/switch/dorsena_1/output_1/config {' "$sub" || fail "no discovery"
  # Inputs that walk by themselves: a change comes as a state and an event.
  wait_line "$WORK/sub.log" '^dorsena/1/event {.*"kind":"state"' 10

  # A command through the broker, as a home automation sends it.
  mosquitto_pub "${SUB[@]}" -q 1 -t dorsena/1/output/1/set -m ON
  if [ "$mode" = 0 ]; then
    wait_line "$WORK/sim.log" 'set outputs 1=on' 10
  else
    wait_line "$WORK/sim.log" 'HTTP GET /set.xml?type=s&id=1$' 10
  fi
  wait_line "$WORK/sub.log" '^dorsena/1/output/1 1$' 10
  # The retained view of a newcomer holds every tile's state.
  local held
  held=$(mosquitto_sub "${SUB[@]}" -v -t 'dorsena/1/+/+' -W 2 --retained-only 2>/dev/null || true)
  [ "$(echo "$held" | grep -c '^dorsena/1/\(input\|output\)/[1-8] ')" -eq 16 ] ||
    fail "retained states: $held"

  stop_app
  local rc=$STOP_RC took=$STOP_MS
  echo "$road: $STOP_WAY ended it with status $rc after $took ms"
  [ "$rc" -eq 0 ] || fail "status $rc after $STOP_WAY"
  [ "$took" -le $((2000 + APP_EXIT_S * 1000)) ] || fail "$took ms to end"
  wait_line "$WORK/sub.log" '^dorsena/1/availability offline' 2
  # The record is on the disk, and the settings file as it was.
  grep -q ',baseline,input,4,Dveře,' "$WORK/app/rec.csv" || fail "the record lacks the baseline"
  cmp -s "$WORK/app/Hall.ini" "$WORK/Hall.before" || fail "the settings file was written"

  # Killed: the broker says offline for it (its last will).
  STEP="$road SIGKILL"
  from=$(wc -l <"$WORK/sub.log")
  start_app "${APP_ARGS[@]}"
  for ((i = 0; i < (20 + APP_SLOW_S / 4) * 20; i++)); do
    tail -n +"$((from + 1))" "$WORK/sub.log" | grep -q '^dorsena/1/availability online' && break
    sleep 0.05
  done
  tail -n +"$((from + 1))" "$WORK/sub.log" | grep -q '^dorsena/1/availability online' ||
    fail "never online"
  from=$(wc -l <"$WORK/sub.log")
  if [[ "$BIN" == *.exe ]]; then
    wine taskkill /F /IM dorsena.exe >/dev/null 2>&1 || true
  fi
  kill -KILL "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  for ((i = 0; i < 100; i++)); do
    tail -n +"$((from + 1))" "$WORK/sub.log" | grep -q '^dorsena/1/availability offline' && break
    sleep 0.05
  done
  tail -n +"$((from + 1))" "$WORK/sub.log" | grep -q '^dorsena/1/availability offline' ||
    fail "no last will"
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  echo "PASS $road"
}

run_road TCP
run_road WEB

STEP="wrong password"
start=$(ms)
(cd "$WORK/app" && DORSENA_MQTT_PASSWORD=wrong exec "${APP_CMD[@]}" --headless --address \
  127.0.0.1:1 --mqtt "mqtt://dorsena@127.0.0.1:$PORT" >"$WORK/app/dorsena.log" 2>&1) &
APP_PID=$!
rc=0
for ((i = 0; i < (10 + APP_EXIT_S) * 20; i++)); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$APP_PID" 2>/dev/null && fail "still runs with a wrong password"
wait "$APP_PID" || rc=$?
APP_PID=""
[ "$rc" -eq 3 ] || fail "status $rc with a wrong password"
grep -q 'not authorised' "$WORK/app/dorsena.log" || fail "stderr does not say why"
echo "PASS wrong password: status 3 after $(($(ms) - start)) ms"
