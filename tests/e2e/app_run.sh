# Sourced by the end-to-end scripts: how to put the program under test in a
# folder of its own and start it there.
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
