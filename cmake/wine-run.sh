#!/bin/bash
# Runs a Windows program under Wine, for CTest and by hand:
#   wine-run.sh [--prefix=DIR] PROGRAM [ARGUMENTS...]   run PROGRAM, exit with its status
#   wine-run.sh [--prefix=DIR] --start                  create the prefix, start Wine's server
#   wine-run.sh [--prefix=DIR] --stop                   end the server of the prefix
# The prefix is $ZEICHENWERT_WINEPREFIX when set, else DIR, else ./wineprefix.
# A terminal on standard input is replaced by /dev/null unless
# ZEICHENWERT_WINE_CONSOLE=1 asks for a Wine console on it.
#
# Wine's server and its service processes outlive the program. Started by the
# program itself they would inherit its standard streams, and CTest would wait
# for them to close the test's output pipe. So the server is started here first,
# once, with its streams on /dev/null, and it stays 30 seconds after the last
# program ends.
set -euo pipefail

prefix=wineprefix
if [[ "${1:-}" == --prefix=* ]]; then
  prefix=${1#--prefix=}
  shift
fi
prefix=${ZEICHENWERT_WINEPREFIX:-$prefix}
if [[ $# -eq 0 ]]; then
  echo "usage: $0 [--prefix=DIR] PROGRAM [ARGUMENTS...] | --start | --stop" >&2
  exit 2
fi

# Debian's wine64 puts its loader and server in Wine's library folder, not on PATH.
wine_dir=
for candidate in /usr/lib/wine/wine64 $(dpkg -L wine64 2>/dev/null || true); do
  if [[ $candidate == */wine64 && -f $candidate && -x $candidate ]]; then
    wine_dir=$(dirname "$candidate")
    break
  fi
done
if [[ -z $wine_dir || ! -x $wine_dir/wineserver64 ]]; then
  echo "$0: wine64 not found; install the Debian package wine64" >&2
  exit 127
fi

if [[ $1 == --stop && ! -d $prefix ]]; then
  exit 0  # no prefix, so no server
fi
mkdir -p "$prefix"
export WINEPREFIX
WINEPREFIX=$(cd "$prefix" && pwd)
export WINESERVER=$wine_dir/wineserver64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"

if [[ $1 == --stop ]]; then
  # Ends the server and every Wine process of the prefix; nothing to end is fine.
  "$WINESERVER" -k >/dev/null 2>&1 || true
  exit 0
fi

# One caller at a time starts the server; the lock's descriptor is closed for every
# child so that a server started here does not hold the lock.
exec {lock}>"$WINEPREFIX.lock"
flock "$lock"
status=0
"$WINESERVER" -p30 </dev/null >/dev/null 2>&1 {lock}>&- || status=$?
case $status in
  0) # A new server: boot the prefix (creating it the first time) so that the
     # service processes start now, with no stream of the caller's.
     "$wine_dir/wine64" wineboot </dev/null >/dev/null 2>&1 {lock}>&- ;;
  2) ;;  # already running
  *) echo "$0: wineserver failed to start ($status)" >&2; exit 1 ;;
esac
exec {lock}>&-

[[ $1 == --start ]] && exit 0

# A terminal on standard input would make Wine open a console for the program,
# and a closed one would be taken by the first file that Wine opens itself. A test
# that types into a Wine console on a terminal sets ZEICHENWERT_WINE_CONSOLE=1.
if { [[ -t 0 ]] && [[ ${ZEICHENWERT_WINE_CONSOLE:-} != 1 ]]; } || ! { true 9<&0; } 2>/dev/null; then
  exec </dev/null
fi
exec "$wine_dir/wine64" "$@"
