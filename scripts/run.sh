#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program against the virtual station
# in a demo station folder (build/demo). Ending the program ends the station too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ORVEX_IN_XVFB:-}" ]; then
    echo "No display: running under Xvfb (end with Ctrl+C)."
    exec env ORVEX_IN_XVFB=1 xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" --built
fi
exec bash scripts/demo-station.sh
