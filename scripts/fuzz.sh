#!/usr/bin/env bash
# Runs every fuzzer for a while (default 600 s each, two at a time) from a random seed
# on the sanitizer build, after bash scripts/test.sh has built it. New inputs stay in
# build-asan; an input that breaks a fuzzer is written into its corpus in tests/fuzz,
# where the test command runs it from then on: commit it with the fix.
#   bash scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake --build build-asan --target fuzz_reply fuzz_panel fuzz_ini fuzz_update fuzz_text
for name in reply panel ini update text; do
    mkdir -p "build-asan/tests/fuzz/corpus_$name"
    echo "fuzz_$name: $seconds s"
    (cd build-asan/tests/fuzz && ../../fuzz_$name -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="../../../tests/fuzz/corpus/$name/" \
        "corpus_$name" "../../../tests/fuzz/corpus/$name" > "fuzz_$name.log" 2>&1; \
        echo "fuzz_$name: exit $?"; grep -E "INFO: Seed|stat::number_of_executed_units|stat::new_units_added|Test unit written" "fuzz_$name.log") &
    while (($(jobs -r | wc -l) >= 2)); do wait -n; done
done
wait
