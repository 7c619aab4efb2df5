#!/bin/sh
# One fuzzer as the test command runs it: the stored corpus first, then a fixed number
# of inputs from a fixed seed, into an emptied work folder, so that every run of the
# test command tries the same inputs. The seed is printed; a failing run is repeated
# with the same seed and count.
#   run_fuzzer.sh FUZZER WORK_DIR CORPUS_DIR SEED RUNS
set -eu
fuzzer=$1 work=$2 corpus=$3 seed=$4 runs=$5
rm -rf "$work"
mkdir -p "$work"
echo "$(basename "$fuzzer"): seed $seed, $runs runs after the corpus $corpus"
# Qt's hashes take a random seed per process unless told otherwise. The operands of
# compared values guide the mutations (-use_cmp), but among them are addresses, which
# differ from run to run: without them the same seed gives the same inputs.
export QT_HASH_SEED=0
exec "$fuzzer" -seed="$seed" -runs="$runs" -use_cmp=0 -reload=0 -timeout=5 -rss_limit_mb=1024 \
    -print_final_stats=1 "$work" "$corpus"
