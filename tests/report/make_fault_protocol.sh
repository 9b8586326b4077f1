#!/usr/bin/env bash
# Writes tests/report/faults.prt anew: the protocol that report_fault_app leaves
# under Wine, with CAPI2032.dll and the simulated C2032ORG.DLL of a win32 build,
# run twice (the second run registers its ApplID again).
# usage: tests/report/make_fault_protocol.sh [WIN32-BUILD-FOLDER]   (default build/win32)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/win32}
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp "$build/interposer/CAPI2032.dll" "$build/testing/sim_capi/C2032ORG.DLL" \
  "$build/tests/report/report_fault_app.exe" "$work/"
(cd "$work" && CAPI_WINEPREFIX="$work/prefix" "$here/scripts/wine-run" report_fault_app.exe &&
  CAPI_WINEPREFIX="$work/prefix" "$here/scripts/wine-run" report_fault_app.exe again)
cp "$work/prefix/drive_c/capi2032.prt" "$here/tests/report/faults.prt"
echo "tests/report/faults.prt: $(wc -c <"$here/tests/report/faults.prt") bytes"
