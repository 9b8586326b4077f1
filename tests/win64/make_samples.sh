#!/usr/bin/env bash
# Writes tests/win64/samples/*.prt anew: protocols that CAPI2064.dll writes under 64-bit
# Wine beside the simulated C2064ORG.DLL of a win64 build, for readers of the protocol.
#   demo64.prt, demo64-tracedata2.prt     the demo application's call, TraceData 1 and 2
#   data64-forms.prt, data64-forms-tracedata2.prt
#                                          every form of the Data64 line (sample_app.cpp)
# usage: tests/win64/make_samples.sh [WIN64-BUILD-FOLDER]   (default build/win64)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/win64}
options=$here/build/native/tools/capi-options/capi-options
samples=$here/tests/win64/samples
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# PROGRAM TRACEDATA SAMPLE: runs PROGRAM beside a copy of the module set to TRACEDATA.
run() {
  rm -f "$work"/*.dll "$work"/*.DLL "$work"/*.exe "$work/prefix/drive_c/capi2064.prt"
  cp "$build/interposer/CAPI2064.dll" "$build/testing/sim_capi/C2064ORG.DLL" "$1" "$work/"
  "$options" "$work/CAPI2064.dll" "TraceData=$2" >/dev/null
  (cd "$work" && CAPI_WINEPREFIX="$work/prefix" "$here/scripts/wine-run" "$(basename "$1")" >/dev/null)
  cp "$work/prefix/drive_c/capi2064.prt" "$samples/$3"
  echo "tests/win64/samples/$3: $(wc -c <"$samples/$3") bytes"
}

mkdir -p "$samples"
run "$build/testing/demo_app/capi_demo.exe" 1 demo64.prt
run "$build/testing/demo_app/capi_demo.exe" 2 demo64-tracedata2.prt
run "$build/tests/win64/win64_sample_app.exe" 1 data64-forms.prt
run "$build/tests/win64/win64_sample_app.exe" 2 data64-forms-tracedata2.prt
