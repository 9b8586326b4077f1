#!/usr/bin/env bash
# The sample application answers its whole call through the trace module and the
# simulated library, and every message of the call reaches the protocol.
#   demo_test.sh WINE_RUN PROTOCOL_NAME MODULE SIMULATED_LIBRARY DEMO
set -euo pipefail
wine_run=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$3" "$4" "$5" "$folder"/
prefix=${CAPI_WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build/wineprefix}
protocol=$prefix/drive_c/$2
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
