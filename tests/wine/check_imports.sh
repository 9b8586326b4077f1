#!/usr/bin/env bash
# The module name and the imports of the built trace module, read back with
# objdump -p: the name its file bears, and system DLLs only.
set -euo pipefail
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")
status=0
fail() { echo "check_imports: $*" >&2; status=1; }

name=$(basename "$dll")
grep -Eq "^Name[[:space:]]+[0-9a-f]+ ${name//./\\.}\$" <<<"$dump" || fail "module name is not $name"

# System DLLs only: no MinGW runtime (libgcc, libstdc++, libwinpthread) beside it.
imports=$(sed -nE 's/^[[:space:]]+DLL Name: (.*)$/\1/p' <<<"$dump")
grep -qix 'KERNEL32.dll' <<<"$imports" || fail "KERNEL32.dll is not imported"
while read -r name; do
  case "${name,,}" in
    kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll) ;;
    *) fail "imports $name" ;;
  esac
done <<<"$imports"
exit $status
