#!/usr/bin/env bash
# Starts the virtual station with its window and the program beside it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
demo=$top/build/demo
station=$demo/station
mkdir -p "$station/Config"
ini=$station/Config/VENDRICK.INI
if ! grep -q "^Port=$demo/instrument" "$ini" 2>/dev/null; then
    printf '[MESSGERAET]\r\nPort=%s\r\n\r\n[BEDIENPANEL]\r\nPort=%s\r\n\r\n' "$demo/instrument" "$demo/panel" >"$ini"
fi
export ORVEX_STATION_SCOPE=$demo/scope
export ORVEX_SCOPE_LIBRARY=$top/build/libvirtualscope.so
"$top/build/orvex-station" --instrument "$demo/instrument" --panel "$demo/panel" --scope "$demo/scope" \
    --transcript "$demo/transcript.txt" &
station_pid=$!
trap 'kill $station_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$demo/scope" ] && break; sleep 0.1; done
cd "$station"
"$top/build/orvex" || true
