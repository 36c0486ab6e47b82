#!/usr/bin/env bash
# Builds Dorsena and runs it.
#   scripts/run.sh                     against the module simulator, TCP-server mode
#   scripts/run.sh --web               against the module simulator, WEB mode
#   scripts/run.sh ADDRESS[:PORT]      against a real module (no simulator)
#   scripts/run.sh [--web] -- OPTIONS  more options for dorsena-sim (dorsena-sim --help)
#   scripts/run.sh --mqtt [--web] [--headless]
#                                      the same, bridged to a private MQTT broker
#                                      (mosquitto on 127.0.0.1) that it starts
# The simulator listens on 127.0.0.1 only and stops when Dorsena's window closes.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; }

MODE=0
ADDR=""
SIM_ARGS=()
MQTT=""
HEADLESS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --web) MODE=3 ;;
    --mqtt) MQTT=1 ;;
    --headless) HEADLESS=1 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; SIM_ARGS=("$@"); break ;;
    -*) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *)
      [ -z "$ADDR" ] || { echo "run.sh: one address only" >&2; exit 2; }
      ADDR=$1 ;;
  esac
  shift
done
if [ -n "$ADDR" ]; then
  # The form Dorsena's address field takes: dotted IPv4, optionally :port.
  if ! [[ "$ADDR" =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})(:([0-9]{1,5}))?$ ]]; then
    echo "run.sh: '$ADDR' is not an address like 192.168.1.254 or 192.168.1.254:80" >&2
    exit 2
  fi
  for part in 1 2 3 4; do
    [ $((10#${BASH_REMATCH[$part]})) -le 255 ] ||
      { echo "run.sh: '$ADDR': each part of the address is 0 to 255" >&2; exit 2; }
  done
  if [ -n "${BASH_REMATCH[6]}" ] && { [ $((10#${BASH_REMATCH[6]})) -lt 1 ] ||
                                       [ $((10#${BASH_REMATCH[6]})) -gt 65535 ]; }; then
    echo "run.sh: '$ADDR': the port is 1 to 65535" >&2
    exit 2
  fi
  if [ "$MODE" = 3 ] || [ ${#SIM_ARGS[@]} -gt 0 ] || [ -n "$MQTT" ]; then
    echo "run.sh: --web, --mqtt and simulator options go without an address" >&2
    exit 2
  fi
fi
if [ -n "$HEADLESS" ] && [ -z "$MQTT" ]; then
  echo "run.sh: --headless goes with --mqtt" >&2
  exit 2
fi

bash scripts/install-deps.sh
# The same build folder and type as scripts/test.sh, so the two share one build.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target dorsena dorsena-sim

INI=build/Dorsena.ini
# Sets Key=Value in section [Glob], keeping every other line.
ini_set() {
  local key=$1 value=$2
  if [ ! -f "$INI" ]; then
    printf '[Glob]\n%s=%s\n' "$key" "$value" >"$INI"
    return
  fi
  awk -v k="$key" -v v="$value" '
    /^\[/ {
      if (insec && !done) { print k "=" v; done = 1 }
      insec = ($0 == "[Glob]"); if (insec) seen = 1
      print; next
    }
    insec && index($0, k "=") == 1 { if (!done) { print k "=" v; done = 1 }; next }
    { print }
    END { if (!seen) { print "[Glob]"; print k "=" v } else if (!done) print k "=" v }
  ' "$INI" >"$INI.tmp"
  mv "$INI.tmp" "$INI"
}

SIM_PID=""
SIM_LOG=build/dorsena-sim.log
BROKER_PID=""
BROKER_LOG=build/mosquitto.log
cleanup() {
  if [ -n "$SIM_PID" ] && kill -0 "$SIM_PID" 2>/dev/null; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    echo "run.sh: simulator stopped; its record is in $SIM_LOG"
  fi
  if [ -n "$BROKER_PID" ] && kill -0 "$BROKER_PID" 2>/dev/null; then
    kill "$BROKER_PID" 2>/dev/null || true
    wait "$BROKER_PID" 2>/dev/null || true
    echo "run.sh: MQTT broker stopped"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "$ADDR" ]; then
  # An address on the command line is the module to watch now.
  ini_set IpAdr "$ADDR"
  ini_set Track 1
  echo "run.sh: $INI now watches $ADDR"
else
  build/dorsena-sim --mode "$MODE" --http-port 8080 --orvane-port 10001 --toggle-ms 1500 \
    --in-names "Door,Window,Motion,Smoke,Water,Button,Key,Power" \
    --out-names "Light,Fan,Heater,Pump,Siren,Lock,Valve,Spare" \
    ${SIM_ARGS[@]+"${SIM_ARGS[@]}"} >"$SIM_LOG" 2>&1 &
  SIM_PID=$!
  # The simulator prints its address only once all its ports listen. The
  # background shell makes the log, so it may not exist yet: wait for both,
  # at most 15 s.
  SIM_ADDR=""
  for _ in $(seq 150); do
    if [ -f "$SIM_LOG" ]; then
      SIM_ADDR=$(sed -n "s/.*Dorsena's address: \([0-9.:]*\)).*/\1/p" "$SIM_LOG")
      [ -n "$SIM_ADDR" ] && break
    fi
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$SIM_ADDR" ]; then
    [ -f "$SIM_LOG" ] && cat "$SIM_LOG" >&2
    echo "run.sh: the simulator did not start" >&2
    grep -qs "cannot listen" "$SIM_LOG" &&
      echo "run.sh: other ports: scripts/run.sh -- --http-port 8081 --orvane-port 10002" >&2
    exit 1
  fi
  if [ ! -f "$INI" ]; then
    printf '[Glob]\nIpAdr=%s\nTrack=1\n' "$SIM_ADDR" >"$INI"
    echo "run.sh: wrote $INI: IpAdr=$SIM_ADDR, monitoring on"
  else
    OLD=$(sed -n 's/^IpAdr=//p' "$INI" | head -n1)
    [ "$OLD" = "$SIM_ADDR" ] ||
      echo "run.sh: $INI keeps IpAdr=$OLD; type $SIM_ADDR in the address field to watch the simulator"
  fi
  echo "run.sh: simulator in mode $MODE at $SIM_ADDR; watch its side with: tail -f $SIM_LOG"
fi

DORSENA_ARGS=()
if [ -n "$MQTT" ]; then
  # A broker of our own, never the system's: the first free port from 1884,
  # nothing kept between runs, no one but this machine.
  MOSQUITTO=$(command -v mosquitto || echo /usr/sbin/mosquitto)
  [ -x "$MOSQUITTO" ] || { echo "run.sh: mosquitto is not installed" >&2; exit 1; }
  MQTT_PORT=""
  for p in $(seq 1884 1900); do
    if ! (echo >"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then MQTT_PORT=$p; break; fi
  done
  [ -n "$MQTT_PORT" ] || { echo "run.sh: no free port from 1884 to 1900 for the broker" >&2; exit 1; }
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$MQTT_PORT" \
    >build/mosquitto.conf
  "$MOSQUITTO" -c build/mosquitto.conf >"$BROKER_LOG" 2>&1 &
  BROKER_PID=$!
  for _ in $(seq 100); do
    (echo >"/dev/tcp/127.0.0.1/$MQTT_PORT") 2>/dev/null && break
    kill -0 "$BROKER_PID" 2>/dev/null || { cat "$BROKER_LOG" >&2; exit 1; }
    sleep 0.1
  done
  DORSENA_ARGS=(--mqtt "mqtt://127.0.0.1:$MQTT_PORT" --mqtt-commands --mqtt-discovery)
  echo "run.sh: MQTT broker on 127.0.0.1:$MQTT_PORT; watch what Dorsena publishes with:"
  echo "    mosquitto_sub -h 127.0.0.1 -p $MQTT_PORT -v -t 'dorsena/#'"
  echo "run.sh: and switch output 1 of the simulator (S/N 1) with:"
  echo "    mosquitto_pub -h 127.0.0.1 -p $MQTT_PORT -t dorsena/1/output/1/set -m ON"
fi

if [ -n "$HEADLESS" ]; then
  echo "run.sh: Dorsena runs without a window; Ctrl-C ends it"
  build/dorsena --headless --settings "$INI" ${DORSENA_ARGS[@]+"${DORSENA_ARGS[@]}"}
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no DISPLAY: Dorsena runs on a virtual display (xvfb-run), nothing shows; Ctrl-C ends it"
  xvfb-run -a -s "-screen 0 1280x800x24" build/dorsena ${DORSENA_ARGS[@]+"${DORSENA_ARGS[@]}"}
else
  build/dorsena ${DORSENA_ARGS[@]+"${DORSENA_ARGS[@]}"}
fi
