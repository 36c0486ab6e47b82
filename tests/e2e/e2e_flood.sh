#!/usr/bin/env bash
# A module that floods the connection: from the first connection on,
# dorsena-sim sends nothing but "*a", as fast as it is taken, for N seconds
# and answers nothing; then it answers again. The real dorsena watches it on
# a virtual display, with the debug log open unless told, and must
#   - keep its window answering: no wait over 50 ms for the window manager's
#     ping (x11_ping.py), during the flood or after it;
#   - stay under 200 MB (the process's peak resident size);
#   - give the silent module up on time: "Orv ack tout err" 2 s after the
#     request, the close 1 s later (the module sees it 3 s after the request);
#   - come back as it always does: the next connection 31 s after the close,
#     the names read again and the I/O cycle running.
# It prints what it measured first (the figures of README's flood table):
# bytes the module sent, peak memory, the longest wait of the window during
# and after the flood, and when the I/O cycle ran again after the flood.
#   e2e_flood.sh DORSENA DORSENA_SIM [--flood-s N] [--debug 0|1] [--peak-max-mb M]
#                [--late-ms L]
# Defaults: a 30 s flood, debug log open, 200 MB, deadlines at most 60 ms late.
# Exit 77 when a tool is missing.
set -euo pipefail
[ -z "${FLOOD_TRACE:-}" ] || { PS4="+ \$SECONDS "; set -x; }

BIN=$(realpath "${1:?usage: e2e_flood.sh DORSENA DORSENA_SIM [--flood-s N] [--debug 0|1]}")
SIM=$(realpath "${2:?usage: e2e_flood.sh DORSENA DORSENA_SIM [--flood-s N] [--debug 0|1]}")
FLOOD_S=30
DEBUG=1
PEAK_MAX_MB=200
LATE_MS=60
ARGS=("$@")
for ((a = 2; a < ${#ARGS[@]}; a++)); do
  case "${ARGS[a]}" in
    --flood-s) FLOOD_S=${ARGS[a + 1]:?--flood-s needs seconds}; ((++a)) ;;
    --debug) DEBUG=${ARGS[a + 1]:?--debug needs 0 or 1}; ((++a)) ;;
    --peak-max-mb) PEAK_MAX_MB=${ARGS[a + 1]:?--peak-max-mb needs megabytes}; ((++a)) ;;
    --late-ms) LATE_MS=${ARGS[a + 1]:?--late-ms needs milliseconds}; ((++a)) ;;
    *) echo "e2e_flood.sh: unknown argument ${ARGS[a]}" >&2; exit 2 ;;
  esac
done
[[ "$FLOOD_S" =~ ^[0-9]+$ ]] && [ "$FLOOD_S" -ge 1 ] && [ "$FLOOD_S" -le 600 ] ||
  { echo "e2e_flood.sh: --flood-s takes 1 to 600" >&2; exit 2; }
[[ "$DEBUG" =~ ^[01]$ ]] || { echo "e2e_flood.sh: --debug takes 0 or 1" >&2; exit 2; }
[[ "$PEAK_MAX_MB" =~ ^[0-9]+$ ]] || { echo "e2e_flood.sh: --peak-max-mb takes megabytes" >&2; exit 2; }
[[ "$LATE_MS" =~ ^[0-9]+$ ]] || { echo "e2e_flood.sh: --late-ms takes milliseconds" >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=app_run.sh
. "$HERE/app_run.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# What the module's answers may take once it answers again, and how long a
# link may stay away before it counts as not back.
BACK_S=45
FREEZE_MAX_MS=50
on_display $((FLOOD_S + BACK_S + 35)) 1280x800x24 -- "$@"

WORK=$(mktemp -d)
APP_PID=""
SIM_PID=""
PING_PID=""
stop() {
  local pid=$1
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
cleanup() {
  [ -z "${FLOOD_KEEP:-}" ] || cp -r "$WORK/." "$FLOOD_KEEP/" 2>/dev/null || true
  stop "$PING_PID"
  stop "$APP_PID"
  stop "$SIM_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
  echo "FAIL (FLOOD): $*"
  for f in sim.log app/dorsena.log app/record.csv; do
    [ -f "$WORK/$f" ] && { echo "--- $f"; tail -n 40 "$WORK/$f"; }
  done
  exit 1
}

sim_log() { if [ -f "$WORK/sim.log" ]; then cat "$WORK/sim.log"; fi; }
# The simulator's record: "<ms> ms  <what>", one line per event.
record() { sim_log | sed -n 's/^ *\([0-9]*\) ms  //p'; }
count() { record | grep -c -- "$1" || true; }
# Milliseconds (simulator time) of every line matching $1.
times() { sim_log | grep -- "$1" | sed 's/^ *\([0-9]*\) ms.*/\1/' || true; }
# Polls until the record has $3 lines matching $1; false after $2 s.
seen() {
  local pattern=$1 secs=$2 n=${3:-1} i
  for ((i = 0; i < secs * 20; i++)); do
    [ "$(count "$pattern")" -ge "$n" ] && return 0
    kill -0 "$SIM_PID" 2>/dev/null || fail "the simulator ended"
    kill -0 "$APP_PID" 2>/dev/null || fail "dorsena ended"
    sleep 0.05
  done
  return 1
}
wait_for() { seen "$@" || fail "waited $2 s for ${3:-1} x '$1'"; }
# Wall-clock ms of the simulator's clock start (it starts just after this).
now_ms() { date +%s%3N; }

SIM_T0=$(now_ms)
"$SIM" --mode 0 --http-port 0 --orvane-port 0 --inputs 8 --outputs 8 \
  --orv-flood-for "$FLOOD_S" >"$WORK/sim.log" 2>&1 &
SIM_PID=$!
addr=""
for ((i = 0; i < 300; i++)); do
  addr=$(record | sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p")
  [ -n "$addr" ] && break
  kill -0 "$SIM_PID" 2>/dev/null || break
  sleep 0.05
done
[ -n "$addr" ] || fail "the simulator did not start listening"

mkdir -p "$WORK/app"
app_copy "$BIN" "$WORK/app"
printf '[Glob]\nIpAdr=%s\nTrack=1\nDebug=%s\n' "$addr" "$DEBUG" >"$WORK/app/Dorsena.ini"
(cd "$WORK/app" && exec "${APP_CMD[@]}" --record record.csv >"$WORK/app/dorsena.log" 2>&1) &
APP_PID=$!

win=""
for ((i = 0; i < APP_START_S * 20; i++)); do
  win=$(xdotool search --onlyvisible --name '^Dorsena v\.' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  kill -0 "$APP_PID" 2>/dev/null || fail "dorsena ended before showing its window"
  sleep 0.05
done
[ -n "$win" ] || fail "no Dorsena window"

# The process whose memory counts: the program itself (under Wine, the one
# running dorsena.exe, which wine-run.sh's exec chain leaves at APP_PID).
prog_pid() {
  local p
  for p in $APP_PID $(pgrep -P "$APP_PID" 2>/dev/null || true); do
    tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q 'dorsena' && { echo "$p"; return; }
  done
  echo "$APP_PID"
}
peak_mb() { awk '/^VmHWM:/ { printf "%d", $2 / 1024 }' "/proc/$(prog_pid)/status" 2>/dev/null || echo 0; }

wait_for 'ORV connected' 20
start_mb=$(peak_mb)
python3 "$HERE/x11_ping.py" "$win" $((FLOOD_S + BACK_S + 10)) "$WORK/ping.txt" &
PING_PID=$!
asked=$(times 'ORV sig 7 name of input 1' | head -n1)
[ -n "$asked" ] || { seen 'ORV sig 7 name of input 1' 5 && asked=$(times 'ORV sig 7 name of input 1' | head -n1); }
[ -n "$asked" ] || fail "no name request on the first connection"

# The answer deadline: the module sees the close 3 s after the request.
closed=""
if seen 'ORV closed' $((FLOOD_S + 10)); then closed=$(times 'ORV closed' | head -n1); fi
# The flood's end, then the link back: a new connection, the names again, and
# the I/O cycle going round (three input reads).
seen 'fault: the flood ends' $((FLOOD_S + 10)) || fail "the flood did not end"
flood_end=$(times 'fault: the flood ends' | head -n1)
sent=$(record | sed -n 's/^fault: the flood ends, \([0-9]*\) bytes sent$/\1/p' | head -n1)
back=""
if seen 'ORV connected' $((BACK_S)) 2 && seen 'name of output 8' 10 &&
  seen 'read inputs' 10 3; then
  back=$(times 'read inputs' | head -n1)
fi
peak=$(peak_mb)
stop "$PING_PID"
PING_PID=""
reconnected=$(times 'ORV connected' | sed -n 2p)

# Wine, with no window manager on the display, waits 2 s for one to withdraw
# a window it hides: the error overlay, which "Connect" hides after the
# errors of the flood. That wait is Wine's on a bare display (Windows and a
# managed desktop have none): a ping waiting across a "Connect" for about 2 s
# is counted apart.
rec_time() { tr -d '\r' <"$WORK/app/record.csv" | grep -- "$1" | cut -d, -f1; }
hides=""
if [[ "$BIN" == *.exe ]]; then
  for t in $(rec_time ',link,.*,Connect$'); do hides+="$(date -d "$t" +%s%3N) "; done
fi
# Longest wait of the window, during the flood and after it (the simulator's
# times on the wall clock through its start).
read -r during after wm < <(awk -v end=$((SIM_T0 + flood_end)) -v hides="$hides" '
  BEGIN { n = split(hides, h, " ") }
  {
    w = $2 + 0
    for (i = 1; i <= n; i++)
      if (h[i] >= $1 && h[i] <= $1 + w && w >= 1900 && w <= 2300) { if (w > m) m = w; next }
    if ($1 < end) { if (w > d) d = w } else if (w > a) a = w
  }
  END { printf "%d %d %d\n", d, a, m }' "$WORK/ping.txt")
pings=$(wc -l <"$WORK/ping.txt")

echo "FLOOD: ${FLOOD_S} s of \"*a\", debug log $([ "$DEBUG" = 1 ] && echo open || echo closed)"
echo "FLOOD: bytes the module sent during the flood: $((sent / 1000000)) MB ($sent)"
echo "FLOOD: peak memory: ${peak} MB (${start_mb} MB before the flood)"
echo "FLOOD: longest wait of the window ($pings pings): ${during} ms during the flood, ${after} ms after it"
[ "$wm" -eq 0 ] || echo "FLOOD: Wine's wait for a window manager to withdraw the error overlay: ${wm} ms (apart)"
if [ -n "$closed" ]; then
  echo "FLOOD: connection closed $((closed - asked)) ms after the request"
else
  echo "FLOOD: connection not closed during the flood"
fi
if [ -n "$back" ]; then
  echo "FLOOD: I/O cycle back $(((back - flood_end) / 1000)).$((((back - flood_end) % 1000) / 100)) s after the flood ended$([ "$wm" -eq 0 ] || echo ", Wine's wait included")"
else
  echo "FLOOD: I/O cycle not back within ${BACK_S} s of the flood's end"
fi

# The deadlines on the program's own clock (its record): the name request
# goes out on the tick after "Connect", its answer deadline 2 s later, the
# close 1 s after that; each within a few ticks (--late-ms: a sanitizer
# build's tick takes longer over what it parses). The module, busy flooding,
# notes the request and the close a little late.
[ -n "$closed" ] || fail "the answer deadline did not close the connection"
[ $((closed - asked)) -ge 2950 ] && [ $((closed - asked)) -le $((3090 + 2 * LATE_MS)) ] ||
  fail "closed $((closed - asked)) ms after the request, not 3000 (the 2 s deadline and the close 1 s later)"
rec_ms() { date -d "$(rec_time ",link,.*,$1\$" | head -n1)" +%s%3N; }
[ -n "$(rec_time ',link,.*,Orv ack tout err$')" ] || fail "no \"Orv ack tout err\" in the record"
[ -n "$(rec_time ',link,.*,Disconnect$')" ] || fail "no \"Disconnect\" in the record"
tout=$(($(rec_ms 'Orv ack tout err') - $(rec_ms 'Connect')))
gap=$(($(rec_ms 'Disconnect') - $(rec_ms 'Orv ack tout err')))
echo "FLOOD: \"Orv ack tout err\" $tout ms after \"Connect\", \"Disconnect\" $gap ms after that"
[ "$tout" -ge 2000 ] && [ "$tout" -le $((2000 + LATE_MS)) ] ||
  fail "\"Orv ack tout err\" $tout ms after \"Connect\", not 2000 and a tick"
[ "$gap" -ge 1000 ] && [ "$gap" -le $((1000 + LATE_MS)) ] ||
  fail "\"Disconnect\" $gap ms after \"Orv ack tout err\", not 1000"
[ -n "$reconnected" ] || fail "no new connection"
[ $((reconnected - closed)) -ge 30900 ] && [ $((reconnected - closed)) -le 31400 ] ||
  fail "connected again $((reconnected - closed)) ms after the close, not 31000"
[ -n "$back" ] || fail "the I/O cycle did not come back"
[ "$peak" -gt 0 ] && [ "$peak" -lt "$PEAK_MAX_MB" ] || fail "peak memory ${peak} MB"
[ "$during" -le "$FREEZE_MAX_MS" ] && [ "$after" -le "$FREEZE_MAX_MS" ] ||
  fail "the window waited ${during} ms during the flood and ${after} ms after it"

python3 "$HERE/x11_close.py" "$win" || fail "could not send the close request"
for ((i = 0; i < 60 + APP_EXIT_S * 20; i++)); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$APP_PID" 2>/dev/null && fail "dorsena still runs after the close request"
rc=0
wait "$APP_PID" || rc=$?
APP_PID=""
[ "$rc" -eq 0 ] || fail "dorsena ended with $rc"
echo "PASS FLOOD"
