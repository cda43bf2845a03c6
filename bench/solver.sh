#!/usr/bin/env bash
# The solver's benchmark: builds orbit-level from a revision for "before" (main unless
# given) and from this checkout for "after", then prints a table for each.
#   bench/solver.sh               20 levels of each size, 10 to 80 coins (half an hour)
#   LEVELS=5 bench/solver.sh REV  fewer levels, another revision to compare with
# bench/game_solver.sh measures `solve LEVEL1 LEVEL2`, the whole game, the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" python3 libgtest-dev
source bench/before.sh
build_before "${1:-main}"
before=build-bench/before
build_orbit build --target orbit-level >/dev/null
exec /usr/bin/python3 bench/solver_bench.py build/orbit-level --before "$before/build/orbit-level" \
    --levels "${LEVELS:-20}"
