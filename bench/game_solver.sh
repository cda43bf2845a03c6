#!/usr/bin/env bash
# The solver on whole games (`orbit-level solve LEVEL1 LEVEL2`): builds orbit-level from a
# revision for "before" (837e2cb, the last that solved a game level by level, unless given)
# and from this checkout for "after", with bench/winnable-level, then runs
# bench/game_bench.py: pairs of generated levels of 10 to 60 coins solved as a game, levels
# of 60 to 255 coins that can be won by construction, and the shipped pair.
#   bench/game_solver.sh                5 pairs of each size, 3 winnable levels of each size
#                                       (about 10 minutes on a busy 2-core machine)
#   PAIRS=10 SEEDS=5 bench/game_solver.sh   as measured in docs/performance.md (16 minutes)
#   PAIRS=2 SEEDS=1 bench/game_solver.sh REV    fewer, another revision to compare with
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" python3 libgtest-dev
source bench/before.sh
build_before "${1:-837e2cb}"
before=build-bench/before
build_orbit build -DORBIT_BENCH=ON --target orbit-level winnable-level >/dev/null
exec /usr/bin/python3 bench/game_bench.py build/orbit-level --before "$before/build/orbit-level" \
    --pairs "${PAIRS:-5}" --seeds "${SEEDS:-3}" --runs "${RUNS:-5}"
