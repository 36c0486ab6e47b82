#!/usr/bin/env bash
# The Windows installer under Wine: a silent install puts the program, its
# DLLs and a Start-menu entry in place; the installed program starts, monitors
# the Linux simulator on both roads and saves its settings; a silent uninstall
# takes the program away and leaves the user's settings.
#   installer_check.sh INSTALLER.exe DORSENA_SIM
# Runs in WINEPREFIX (a prefix of its own is best: it installs into it).
set -euo pipefail
SETUP=$(realpath "${1:?usage: installer_check.sh INSTALLER.exe DORSENA_SIM}")
SIM=$(realpath "${2:?usage: installer_check.sh INSTALLER.exe DORSENA_SIM}")
HERE=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?installer_check.sh needs WINEPREFIX}"
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
fail() { echo "FAIL: $*"; exit 1; }

# A server started without a display would show the program's windows nowhere.
wineserver -k >/dev/null 2>&1 || true
DIR="$WINEPREFIX/drive_c/Program Files/Dorsena"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Dorsena"
rm -rf "$DIR"
timeout 120 wine "$SETUP" /S || fail "the silent install failed"
# The installer may hand over to a process of its own; wait for its files.
for _ in $(seq 100); do [ -f "$DIR/Uninstall.exe" ] && break; sleep 0.2; done
for f in dorsena.exe dorsena-sim.exe Qt6Core.dll Qt6Widgets.dll Qt6Network.dll libcurl.dll \
  libmosquitto.dll libssl-3-x64.dll libcrypto-3-x64.dll libwinpthread-1.dll \
  platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll Uninstall.exe; do
  [ -f "$DIR/$f" ] || fail "not installed: $f"
done
[ -f "$MENU/Dorsena.lnk" ] || fail "no Start-menu entry"
echo "installed: $(du -sh "$DIR" | cut -f1) in C:\\Program Files\\Dorsena"

# The installed program, where it stands.
bash "$HERE/e2e_roads.sh" "$DIR/dorsena.exe" "$SIM" --in-place
SETTINGS=$(find "$WINEPREFIX/drive_c" -name Dorsena.ini -newer "$SETUP" | head -n1)
[ -n "$SETTINGS" ] || fail "the installed program saved no settings"
echo "settings saved to $SETTINGS"

timeout 120 wine "$DIR/Uninstall.exe" /S || fail "the silent uninstall failed"
for _ in $(seq 100); do [ -f "$DIR/dorsena.exe" ] || break; sleep 0.2; done
[ -f "$DIR/dorsena.exe" ] && fail "the uninstaller left dorsena.exe"
[ -f "$SETTINGS" ] || fail "the uninstaller took the user's settings"
echo "PASS installer"
