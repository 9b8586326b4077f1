#!/usr/bin/env bash
# capi-report on a protocol in a folder named outside the ANSI code page ("Ω", beside
# "O", which the code page's best fit would make of it): the page goes beside the protocol
# in "Ω", and the line that names it names "Ω".
#   report_names.sh PROTOCOL [EMULATOR] TOOL
set -uo pipefail
protocol=$1
shift
export LANG=C.UTF-8
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
mkdir "$base/Ω" "$base/O"
cp "$protocol" "$base/Ω/capi2032.prt"
cp "$protocol" "$base/O/capi2032.prt"
given=$base/Ω/capi2032.prt
if [ $# -gt 1 ]; then given="Z:${given//\//\\}"; fi  # a Windows program under Wine
out=$("$@" "$given" 2>/dev/null)
status=$?
[ $status -eq 0 ] || { echo "report_names: exit status $status" >&2; exit 1; }
[ -s "$base/Ω/capi2032.prt.html" ] || { echo "report_names: no page in Ω" >&2; exit 1; }
[ ! -e "$base/O/capi2032.prt.html" ] || { echo "report_names: the page went to O" >&2; exit 1; }
[[ "$out" == *"Ω"* ]] || { echo "report_names: [$out] does not name Ω" >&2; exit 1; }
