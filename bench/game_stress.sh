#!/usr/bin/env bash
# The game's solver against the plain search on a few hundred random small pairs of levels:
# the fewest frames of the game (or no plan), with the default settings and narrowed ones.
# Too long for ./test.sh (some minutes); run it by hand after a change to the game's search.
#   bench/game_stress.sh              300 pairs from seed 1
#   PAIRS=500 SEED=1000 bench/game_stress.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build_orbit build -DBUILD_TESTING=ON --target tools_tests >/dev/null
ORBIT_STRESS_PAIRS="${PAIRS:-300}" ORBIT_STRESS_SEED="${SEED:-1}" \
    exec build/tests/tools_tests --gtest_also_run_disabled_tests \
    --gtest_filter=SolveGame.DISABLED_StressAgainstThePlainSearch
