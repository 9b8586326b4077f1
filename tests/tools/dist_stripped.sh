#!/usr/bin/env bash
# dist/ as scripts/build leaves it: each program and module without debug sections, naming
# its debug file in build/debug, which holds them; README.txt and LICENSE.txt beside.
#   dist_stripped.sh SOURCE_DIR
set -uo pipefail
cd "$1"
[ -d dist ] || { echo "SKIPPED: no dist/ (scripts/build makes it)"; exit 0; }
status=0
fail() { echo "dist_stripped: $*" >&2; status=1; }
for text in README.txt LICENSE.txt; do [ -s "dist/$text" ] || fail "dist/$text is missing"; done
for pair in native:objdump win32:i686-w64-mingw32-objdump win64:x86_64-w64-mingw32-objdump; do
  kind=${pair%%:*} objdump=${pair#*:}
  for file in dist/"$kind"/*; do
    sections=$("$objdump" -h "$file" | awk '$1 ~ /^[0-9]+$/ {print $2}')
    grep -q '^\.debug' <<<"$sections" && fail "$file has debug sections"
    grep -qx '\.gnu_debuglink' <<<"$sections" || fail "$file names no debug file"
    debug=build/debug/$kind/$(basename "$file").debug
    [ -s "$debug" ] || fail "$debug is missing"
  done
done
exit $status
