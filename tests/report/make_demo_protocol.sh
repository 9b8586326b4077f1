#!/usr/bin/env bash
# Writes tests/report/demo.prt anew: the protocol that the demo application leaves
# under Wine, with CAPI2032.dll and the simulated C2032ORG.DLL of a win32 build.
# usage: tests/report/make_demo_protocol.sh [WIN32-BUILD-FOLDER]   (default build/win32)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/win32}
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp "$build/interposer/CAPI2032.dll" "$build/testing/sim_capi/C2032ORG.DLL" \
  "$build/testing/demo_app/capi_demo.exe" "$work/"
(cd "$work" && CAPI_WINEPREFIX="$work/prefix" "$here/scripts/wine-run" capi_demo.exe >/dev/null)
cp "$work/prefix/drive_c/capi2032.prt" "$here/tests/report/demo.prt"
echo "tests/report/demo.prt: $(wc -c <"$here/tests/report/demo.prt") bytes"
