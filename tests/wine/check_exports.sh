#!/usr/bin/env bash
# The export table and the imports of the built CAPI2032.dll, read back with
# objdump -p: module name, ordinal base 1, the eleven names at ordinals 1 to 10
# and 99 and nothing else, and imports of system DLLs only.
set -euo pipefail
objdump=$1
dll=$2
dump=$("$objdump" -p "$dll")
status=0
fail() { echo "check_exports: $*" >&2; status=1; }

grep -Eq '^Name[[:space:]]+[0-9a-f]+ CAPI2032\.dll$' <<<"$dump" || fail "module name is not CAPI2032.dll"
grep -Eq '^Ordinal Base[[:space:]]+1$' <<<"$dump" || fail "ordinal base is not 1"
grep -Eq '^[[:space:]]+Export Address Table[[:space:]]+00000063$' <<<"$dump" ||
  fail "the export address table does not have 99 slots"

# "[Ordinal/Name Pointer] Table" lists "[index] name", the ordinal being index + base.
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -nE 's/^[[:space:]]+\[ *([0-9]+)\] ([A-Za-z_0-9]+)$/\1 \2/p' |
  while read -r index name; do echo "$((index + 1)) $name"; done | sort -n)
expected="1 CAPI_REGISTER
2 CAPI_RELEASE
3 CAPI_PUT_MESSAGE
4 CAPI_GET_MESSAGE
5 CAPI_WAIT_FOR_SIGNAL
6 CAPI_GET_MANUFACTURER
7 CAPI_GET_VERSION
8 CAPI_GET_SERIAL_NUMBER
9 CAPI_GET_PROFILE
10 CAPI_INSTALLED
99 CAPI_MANUFACTURER"
[ "$names" = "$expected" ] || fail "exported names and ordinals:
$names"

# Every filled slot of the address table has one of those ordinals.
slots=$(sed -nE 's/^[[:space:]]+\[ *[0-9]+\] \+base\[ *([0-9]+)\].*/\1/p' <<<"$dump" | tr '\n' ' ')
[ "$slots" = "1 2 3 4 5 6 7 8 9 10 99 " ] || fail "filled export slots: $slots"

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
