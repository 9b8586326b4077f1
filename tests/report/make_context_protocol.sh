#!/usr/bin/env bash
# Writes tests/report/context.prt anew: the protocol that two runs of the demo
# application, one process after the other, leave under Wine with CAPI2032.dll set to
# TraceContext 1 and the simulated C2032ORG.DLL of a win32 build.
# usage: tests/report/make_context_protocol.sh [WIN32-BUILD-FOLDER]   (default build/win32)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/win32}
options=$here/build/native/tools/capi-options/capi-options
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cp "$build/interposer/CAPI2032.dll" "$build/testing/sim_capi/C2032ORG.DLL" \
  "$build/testing/demo_app/capi_demo.exe" "$work/"
"$options" "$work/CAPI2032.dll" TraceContext=1 >/dev/null
for run in 1 2; do
  (cd "$work" && CAPI_WINEPREFIX="$work/prefix" "$here/scripts/wine-run" capi_demo.exe >/dev/null)
done
cp "$work/prefix/drive_c/capi2032.prt" "$here/tests/report/context.prt"
echo "tests/report/context.prt: $(wc -c <"$here/tests/report/context.prt") bytes"
