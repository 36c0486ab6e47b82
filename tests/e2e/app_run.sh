# Sourced by the end-to-end scripts: the virtual display they run on, how to
# put the program under test in a folder of its own and start it there.
#   need TOOL                exit 77 (ctest: skipped) when TOOL is missing
#   on_display SECONDS SCREEN [TOOL...] -- ARGS...
#                            unless already there, runs the calling script
#                            again with ARGS on a virtual X display of SCREEN
#                            (WxHxD), everything bounded by SECONDS (and
#                            APP_SLOW_S); the tools it needs are checked first
#   app_copy BINARY FOLDER   a Linux build: the binary; a Windows build
#                            (BINARY ends in .exe): its whole installed folder,
#                            the DLLs and Qt's plugins with it
#   APP_CMD                  the command that starts it in that folder: the
#                            X11 platform on Linux, Wine for a Windows build
#   ini_text FILE            the settings file as text lines (Windows ends
#                            them with CR LF)
#   APP_EXIT_S               the seconds a process takes to end once its
#                            window has closed: nothing on Linux; Wine takes
#                            about 4 s to end any process (measured: 3.9 s
#                            idle, 5.8 s with the debug log open)
#   APP_START_S              the seconds to wait for the window to show
#   APP_SLOW_S               what a whole script may take longer than on Linux
if [[ "${BIN:-}" == *.exe ]]; then
  # Windows the programs show go to the display of the Wine server they meet;
  # one started without a display (the other tests') shows them nowhere. The
  # end-to-end tests have a prefix, and so a server, of their own, begun anew
  # on this script's display.
  if [ -n "${DORSENA_E2E_WINEPREFIX:-}" ]; then
    export WINEPREFIX=$DORSENA_E2E_WINEPREFIX
  fi
  wineserver -k >/dev/null 2>&1 || true
  app_copy() { cp -r "$(dirname "$1")/." "$2/"; }
  APP_CMD=(bash "$HERE/../../scripts/windows/wine-run.sh" ./dorsena.exe)
  APP_EXIT_S=7
  APP_START_S=40
  APP_SLOW_S=120
else
  app_copy() { cp "$1" "$2/dorsena"; }
  APP_CMD=(env QT_QPA_PLATFORM=xcb ./dorsena)
  APP_EXIT_S=0
  APP_START_S=10
  APP_SLOW_S=0
fi
ini_text() { tr -d '\r' <"$1"; }

need() { command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 not found"; exit 77; }; }

on_display() {
  [ -z "${DORSENA_E2E_DISPLAY:-}" ] || return 0
  local secs=$1 screen=$2 tool
  shift 2
  for tool in xvfb-run xdotool python3; do need "$tool"; done
  while [ $# -gt 0 ] && [ "$1" != -- ]; do need "$1"; shift; done
  shift
  exec timeout $((secs + APP_SLOW_S)) xvfb-run -a -s "-screen 0 $screen" \
    env DORSENA_E2E_DISPLAY=1 bash "$0" "$@"
}
