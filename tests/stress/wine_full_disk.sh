#!/bin/sh
# Runs capi-stress full-device under Wine with the module's protocol file (c:\capi2032.prt
# or c:\capi2064.prt) linked to /dev/full, so that the DLL meets a disk that refuses every
# write. Usage: wine_full_disk.sh WINE_RUN PROTOCOL_NAME CAPI_STRESS_EXE ARGUMENTS...
set -eu
wine_run=$1
protocol=$2
shift 2
prefix=${CAPI_WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build/wineprefix}
"$wine_run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix if need be
link=$prefix/drive_c/$protocol
rm -rf "$link"
ln -s /dev/full "$link"
trap 'rm -f "$link"' EXIT
"$wine_run" "$@" full-device
