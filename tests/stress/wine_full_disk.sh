#!/bin/sh
# Runs capi-stress full-device under Wine with c:\capi2032.prt linked to /dev/full,
# so that the DLL meets a disk that refuses every write. Usage: wine_full_disk.sh
# WINE_RUN CAPI_STRESS_EXE ARGUMENTS...
set -eu
wine_run=$1
shift
prefix=${CAPI_WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build/wineprefix}
"$wine_run" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix if need be
link=$prefix/drive_c/capi2032.prt
rm -rf "$link"
ln -s /dev/full "$link"
trap 'rm -f "$link"' EXIT
"$wine_run" "$@" full-device
