#!/usr/bin/env bash
# Installs the Debian 12 packages Orvex needs; safe to run again, it only installs what
# is missing. "run": building and running the program with the virtual station;
# "test" (the default): everything the tests and benchmarks need as well.
set -euo pipefail
run=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libmspack-dev libjpeg62-turbo-dev
     libgsf-1-dev libgl-dev xvfb xauth procps imagemagick
     libqt6sql6-sqlite libqt6sql6-psql libpq-dev)
test=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev qemu-user poppler-utils python3-xlrd python3-olefile
      xdotool xclip postgresql-15)
pkgs=("${run[@]}")
[ "${1:-test}" = run ] || pkgs+=("${test[@]}")
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing ${#missing[@]} packages: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
