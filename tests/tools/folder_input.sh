#!/usr/bin/env bash
# A folder given where a file of input belongs: exit status 2 and one line with the reason.
#   folder_input.sh REASON [EMULATOR] TOOL
set -uo pipefail
reason=$1
shift
folder=$(mktemp -d)
trap 'rmdir "$folder"' EXIT
err=$("$@" "$folder" 2>&1 >/dev/null)
status=$?
err=${err//$'\r'/}
[ $status -eq 2 ] || { echo "folder_input: $*: exit status $status, not 2: $err" >&2; exit 1; }
[[ "$err" == *": $reason" ]] || { echo "folder_input: $*: [$err], not the reason [$reason]" >&2; exit 1; }
