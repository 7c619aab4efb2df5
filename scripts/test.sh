#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the release build (unit,
# window, end-to-end, the ThreadSanitizer soak, the evaluation on the other processor
# paths), then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (any report fails), with each fuzzer over its corpus and then a fixed number of inputs
# from a printed seed (the same at every run). Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
echo "== Installing packages"
bash scripts/install-deps.sh test
echo "== Building (release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_TESTS=ON -DORVEX_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
echo "== Testing (release)"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" "$@")
echo "== Building (AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
echo "== Testing (AddressSanitizer and UndefinedBehaviorSanitizer, fuzzers)"
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" "$@")
echo "== Fuzzer seeds (the same seed and count try the same inputs again)"
grep -h "^fuzz_.*: seed" build-asan/Testing/Temporary/LastTest.log || true
