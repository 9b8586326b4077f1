#!/usr/bin/env bash
# Runs a Windows program in a Wine prefix of its own, made on first use and kept for the
# next run, with our CAPI modules preferred over Wine's own, and Wine's own taken out of the
# system folders: the tests put a vendor's library there.
#   run_in_prefix.sh win32|win64 PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
export WINEARCH=$1 WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
export WINEDLLOVERRIDES="capi2032,capi2064,c2032org,c2064org=n"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
rm -f "$WINEPREFIX"/drive_c/windows/{system32,syswow64}/capi20{32,64}.dll
status=0
wine "$@" || status=$?
wineserver -w || true
exit $status
