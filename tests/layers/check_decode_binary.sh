#!/usr/bin/env bash
# capi-decode holds the decoder and the protocol writer only: no symbol of the
# tracer or of the code that loads the underlying library, and (for the .exe) no
# import for loading a library beyond what a plain program of the same toolchain
# imports. Arguments: NM OBJDUMP capi-decode [plain program]
set -euo pipefail
nm=$1
objdump=$2
program=$3
plain=${4:-}
status=0
fail() { echo "check_decode_binary: $*" >&2; status=1; }

symbols=$("$nm" -C "$program")
for unwanted in 'interposer::' 'CapiTracer' 'platform::LoadTarget' 'platform::Resolve' \
  'platform::ReleaseTarget' 'CAPI_REGISTER'; do
  if grep -qF "$unwanted" <<<"$symbols"; then fail "$program holds $unwanted"; fi
done

if [ -n "$plain" ]; then
  loading() {
    "$objdump" -p "$1" | sed -nE 's/^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+(LoadLibrary[A-Za-z]*|GetModuleHandleEx[A-Za-z]*|GetProcAddress|FreeLibrary)$/\1/p' | sort -u
  }
  extra=$(comm -23 <(loading "$program") <(loading "$plain"))
  [ -z "$extra" ] || fail "$program imports $(echo $extra) beyond a plain program"
fi
exit $status
