#!/usr/bin/env bash
# What every tool answers alike, as a user runs it: --version its name and the release's
# version, alone on its line; --help, -h and /? the same help, which starts with its usage.
#   tool_basics.sh NAME VERSION [EMULATOR] TOOL
set -uo pipefail
name=$1 version=$2
shift 2
status=0
fail() { echo "tool_basics: $name: $*" >&2; status=1; }

out=$("$@" --version 2>&1) || fail "--version exits with $?"
[ "${out//$'\r'/}" = "$name $version" ] || fail "--version prints [$out], not [$name $version]"

help=$("$@" --help 2>&1) || fail "--help exits with $?"
[[ "$help" == "usage: $name "* ]] || fail "--help prints [${help%%$'\n'*}...]"
for asked in -h '/?'; do
  other=$("$@" "$asked" 2>&1) || fail "$asked exits with $?"
  [ "$other" = "$help" ] || fail "$asked prints other than --help"
done
exit $status
