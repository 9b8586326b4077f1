#!/usr/bin/env bash
# Measures capi-report on a large generated protocol (default 100 MB): the time and
# memory of the HTML report and of --json, and, with node and playwright-core, how
# the page behaves in headless Chromium.
# usage: tests/report/measure_large.sh [CAPI-REPORT] [MEGABYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/native/tools/capi-report/capi-report}
megabytes=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/make_large_protocol.py" "$work/capi2032.prt" "$megabytes"
echo "protocol: $(wc -c <"$work/capi2032.prt") bytes, $(wc -l <"$work/capi2032.prt") lines"
/usr/bin/time -f "report: %e s, %M KB at most" "$program" "$work/capi2032.prt"
echo "page: $(wc -c <"$work/capi2032.prt.html") bytes"
/usr/bin/time -f "json: %e s, %M KB at most" "$program" "$work/capi2032.prt" --json >"$work/out.json"
if [ -d "$here/browser/node_modules/playwright-core" ]; then
  node "$here/browser/measure.mjs" "$work/capi2032.prt.html"
fi
