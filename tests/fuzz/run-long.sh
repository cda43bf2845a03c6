#!/usr/bin/env bash
# Runs the fuzz targets for longer than the tests do, keeping what they find.
#   tests/fuzz/run-long.sh [SECONDS_EACH]   (default 600)
# New inputs collect in build-fuzz/long-corpus-*; crashes land in build-fuzz/ as crash-*.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-600}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DORBIT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
for pair in level_fuzz:level text_fuzz:text run_link_fuzz:run_link; do
    target="${pair%%:*}" seeds="${pair##*:}"
    mkdir -p "build-fuzz/long-corpus-$seeds"
    (cd build-fuzz && "tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 "long-corpus-$seeds" "../tests/fuzz/seeds/$seeds")
done
