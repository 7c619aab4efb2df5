#!/usr/bin/env bash
# Installs what is missing, builds the program, the virtual station and its scope
# library (nothing else), and runs the program against the station in build/demo.
# Ending the program ends the station too.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${ORVEX_IN_XVFB:-}" ]; then
    echo "== Installing what is missing"
    bash scripts/install-deps.sh run
    if [ ! -f build/CMakeCache.txt ]; then
        echo "== Configuring build/"
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF >/dev/null
    fi
    targets=(orvex orvex-station virtualscope)
    echo "== Building ${#targets[@]} targets: ${targets[*]} (a few minutes the first time)"
    cmake --build build -j"$(nproc)" --target "${targets[@]}"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ORVEX_IN_XVFB:-}" ]; then
    display=99
    echo "== No display: starting Xvfb :$display (1600 x 1000); end with Ctrl+C"
    echo "   To look at the screen: DISPLAY=:$display import -window root screen.png"
    exec env ORVEX_IN_XVFB=1 xvfb-run -n "$display" -s "-screen 0 1600x1000x24" bash "$0"
fi
echo "== Starting the virtual station and the program"
exec bash scripts/demo-station.sh
