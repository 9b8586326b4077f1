#!/usr/bin/env bash
# The sample application answers its whole call through CAPI2032.dll and the
# simulated library, and every message of the call reaches the protocol.
set -euo pipefail
wine_run=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$2" "$3" "$4" "$folder"/
prefix=${CAPI_WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build/wineprefix}
protocol=$prefix/drive_c/capi2032.prt
rm -f "$protocol"
(cd "$folder" && "$wine_run" capi_demo.exe)
status=0
for message in CONNECT_IND CONNECT_RESP CONNECT_ACTIVE_IND CONNECT_ACTIVE_RESP CONNECT_B3_IND \
  CONNECT_B3_RESP CONNECT_B3_ACTIVE_IND CONNECT_B3_ACTIVE_RESP DATA_B3_IND DATA_B3_RESP \
  DATA_B3_REQ DATA_B3_CONF DISCONNECT_B3_IND DISCONNECT_B3_RESP DISCONNECT_IND DISCONNECT_RESP \
  LISTEN_REQ LISTEN_CONF; do
  grep -q "^$message " "$protocol" || { echo "demo_test: no $message block" >&2; status=1; }
done
for call in CAPI_INSTALLED CAPI_GET_MANUFACTURER CAPI_GET_VERSION CAPI_GET_SERIAL_NUMBER \
  CAPI_GET_PROFILE CAPI_REGISTER CAPI_RELEASE; do
  grep -q "^$call: " "$protocol" || { echo "demo_test: no $call record" >&2; status=1; }
done
exit $status
