#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program in a demo station folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
top=$PWD
station=$top/build/demo/station
mkdir -p "$station/Config"
[ -f "$station/Config/VENDRICK.INI" ] || : >"$station/Config/VENDRICK.INI"
cd "$station"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running under Xvfb (end with Ctrl+C)."
    exec xvfb-run -a "$top/build/orvex"
fi
exec "$top/build/orvex"
