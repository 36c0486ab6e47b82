#!/usr/bin/env bash
# Installs what building, running and testing Dorsena needs on Debian 12;
# with --windows, also what building it for Windows and testing it under Wine
# needs (scripts/build-windows.sh).
# When another package manager is busy (a desktop's updater, unattended
# upgrades), it waits up to 10 minutes for it and says so.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PKGS=(build-essential cmake ccache clang libclang-rt-14-dev qt6-base-dev libcurl4-openssl-dev
      libbenchmark-dev xvfb xdotool x11-utils python3)
# The stand-in for the windows' font, whose widths keep fixed captions whole.
PKGS+=(fonts-crosextra-carlito)
# The MQTT client library (through pkg-config); the broker its tests start
# privately (never the system's service), and openssl for their certificates;
# mosquitto_sub and mosquitto_pub to watch and drive a bridge.
PKGS+=(libmosquitto-dev pkg-config mosquitto mosquitto-clients openssl)
# The CI's format check; the Debian package (file for its dependencies) and
# the checks of its metadata.
PKGS+=(clang-format file appstream desktop-file-utils)
if [ "${1:-}" = "--windows" ]; then
  # The cross compiler, Wine for the tests, NSIS for the installer; the host's
  # Qt tools (moc, rcc, uic) serve the cross build; the source packages need
  # dpkg-source, and perl runs Qt's header generator and OpenSSL's Configure.
  PKGS+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
         wine wine64 nsis ninja-build zstd dpkg-dev qt6-base-dev-tools perl)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

LOCK_WAIT_S=600
LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
       /var/cache/apt/archives/lock)

# "command (pid N)" of a process holding or awaiting one of the package
# manager's locks, or nothing. Read from /proc/locks: needs no privilege.
lock_holder() {
  local f key pid
  for f in "${LOCKS[@]}"; do
    [ -e "$f" ] || continue
    key=$(stat -c '%Hd %Ld %i' "$f" | awk '{ printf "%02x:%02x:%s", $1, $2, $3 }')
    pid=$(awk -v k="$key" '{ for (i = 2; i <= NF; i++) if ($i == k) { print $(i - 1); exit } }' \
      /proc/locks 2>/dev/null || true)
    if [ -n "$pid" ]; then
      if [ "$pid" -gt 0 ] 2>/dev/null; then
        echo "$(cat "/proc/$pid/comm" 2>/dev/null || echo process) (pid $pid)"
      else
        echo "another process"
      fi
      return
    fi
  done
}

DEADLINE=$((SECONDS + LOCK_WAIT_S))
wait_for_package_manager() {
  local holder said=""
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ "$SECONDS" -ge "$DEADLINE" ]; then
      echo "install-deps.sh: the package manager is still busy ($holder) after" \
        "$((LOCK_WAIT_S / 60)) minutes; try again when it has finished" >&2
      exit 1
    fi
    if [ -z "$said" ]; then
      echo "install-deps.sh: $holder is using the package manager; waiting for it" \
        "(at most $((LOCK_WAIT_S / 60)) minutes)..."
      said=1
    fi
    sleep 2
  done
  [ -z "$said" ] || echo "install-deps.sh: the package manager is free"
}

# apt-get with the wait: before it starts, and again when it fails because
# another one took the lock in between. apt-get waits for the dpkg lock by
# itself (Lock::Timeout) but not for the package lists' lock.
apt_get() {
  local rc
  while :; do
    wait_for_package_manager
    rc=0
    $SUDO env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$((DEADLINE - SECONDS > 1 ? DEADLINE - SECONDS : 1))" \
      "$@" || rc=$?
    [ "$rc" -ne 0 ] && [ -n "$(lock_holder)" ] && [ "$SECONDS" -lt "$DEADLINE" ] || return "$rc"
  done
}

apt_get update
apt_get install -y "${missing[@]}"
