#!/usr/bin/env bash
# The imports of a program that runs elevated, read back with objdump -p: only DLLs that
# Windows takes from the system folder whatever the search order (its KnownDLLs), so that
# no DLL planted beside the program runs with its rights.
#   check_known_dlls.sh OBJDUMP PROGRAM
set -euo pipefail
imports=$("$1" -p "$2" | sed -nE 's/^[[:space:]]+DLL Name: (.*)$/\1/p')
[ -n "$imports" ] || { echo "check_known_dlls: $2 imports nothing?" >&2; exit 1; }
status=0
while read -r name; do
  case "${name,,}" in
    kernel32.dll | advapi32.dll | msvcrt.dll | user32.dll | gdi32.dll | shell32.dll | \
      ole32.dll | oleaut32.dll | shlwapi.dll | ws2_32.dll | rpcrt4.dll | ntdll.dll) ;;
    *) echo "check_known_dlls: $2 imports $name, which is not a KnownDLL" >&2; status=1 ;;
  esac
done <<<"$imports"
exit $status
