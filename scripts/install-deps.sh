#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Orvex need.
# Safe to run again: it only installs what is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev
      qt6-base-dev qt6-serialport-dev
      libmspack-dev libjpeg62-turbo-dev libgl-dev
      xvfb xauth procps)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
