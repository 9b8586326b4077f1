#!/usr/bin/env bash
# Measures capi-report on large generated protocols (100 MB and 2 GB of data calls
# and 1 GB of short runs unless sizes are given, each MEGABYTES[:SHAPE], the
# shapes of make_large_protocol.py): time and memory of the page and of --json on
# one core, the page's size, and, with node and playwright-core, how the page
# behaves in headless Chromium. The files are made in a temporary folder and
# removed afterwards.
# usage: tests/report/measure_large.sh [CAPI-REPORT] [MEGABYTES[:SHAPE]...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/native/tools/capi-report/capi-report}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 2000 1000:short)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
core=$(( $(nproc) - 1 ))

for size in "${sizes[@]}"; do
  megabytes=${size%%:*}
  shape=data
  [ "$size" = "$megabytes" ] || shape=${size#*:}
  protocol=$work/capi2032.prt
  echo "== $megabytes MB, $shape"
  python3 "$here/make_large_protocol.py" "$protocol" "$megabytes" "$shape"
  echo "protocol: $(stat -c %s "$protocol") bytes, $(wc -l <"$protocol") lines"
  /usr/bin/time -f "report: %e s (%U s user), %M KB at most" \
    taskset -c "$core" "$program" "$protocol" >/dev/null
  echo "page: $(stat -c %s "$protocol.html") bytes"
  /usr/bin/time -f "json: %e s (%U s user), %M KB at most" \
    taskset -c "$core" "$program" "$protocol" --json >/dev/null
  if [ -d "$here/browser/node_modules/playwright-core" ]; then
    node "$here/browser/measure.mjs" "$protocol.html"
  fi
  rm -f "$protocol" "$protocol.html"
done
