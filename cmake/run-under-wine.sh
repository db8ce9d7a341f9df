#!/bin/sh
# Runs a Windows program of the cross build under Wine:
#   run-under-wine.sh PREFIX PROGRAM [ARGUMENTS...]
# The toolchain passes the build folder's own Wine prefix as PREFIX, so the
# tests never touch the user's ~/.wine; a WINEPREFIX in the environment wins.
# The first program to run makes the prefix (64-bit, which runs the
# programs of both architectures), the others wait for it.
set -eu
prefix=$1
shift

WINEPREFIX=${WINEPREFIX:-$prefix}
WINEARCH=win64
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs .NET or HTML, and asking for them
# would stop a fresh prefix with a dialog.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1
      wineserver --wait
    fi
  ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
