#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, as ctest's emulator and for
# the end-to-end scripts: wine-run.sh PROGRAM.exe [ARGS...]
# - the DLLs are found through WINEPATH (DORSENA_WIN_DLL_PATH: the folders of
#   Qt, libcurl, libmosquitto, OpenSSL and the compiler's runtime, separated
#   by ':');
# - Wine passes no variable beginning with QT_ to a program, so each one is
#   handed over as WINEQT_..., which reaches the program as QT_...;
# - a test program's own output does not reach the console under Wine, so a
#   tst_*.exe writes it to a file (-o FILE,txt), printed here after it ends.
set -uo pipefail
EXE=${1:?usage: wine-run.sh PROGRAM.exe [ARGS...]}
shift

if [ -n "${DORSENA_WIN_DLL_PATH:-}" ]; then
  WINEPATH=""
  IFS=: read -ra Dirs <<<"$DORSENA_WIN_DLL_PATH"
  for d in "${Dirs[@]}"; do
    WINEPATH+="${WINEPATH:+;}Z:${d//\//\\}"
  done
  export WINEPATH
fi
while IFS='=' read -r name _; do
  [[ "$name" == QT_* ]] && export "WINE$name=${!name}"
done < <(env)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

case "$(basename "$EXE")" in
  tst_*.exe)
    OUT=$(mktemp --suffix=.txt)
    wine "$EXE" "$@" -o "Z:${OUT//\//\\},txt"
    RC=$?
    cat "$OUT"
    rm -f "$OUT"
    exit $RC ;;
  *) exec wine "$EXE" "$@" ;;
esac
