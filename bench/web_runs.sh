#!/usr/bin/env bash
# Par and shared runs in the page, measured: the run links' lengths, par's time for the shipped
# levels on a player's first visit and the next, the main thread's time a frame and the
# frames' pace while par is searched and once it is kept, and the page's size before its first
# frame and what par fetches after it. Builds the page, then runs the browser suite's figures
# (tests/web/runs_test.mjs with ORBIT_WEB_FIGURES=1). Figures taken while other work ran are
# no figures: each line of pace says how much there was.
#   bench/web_runs.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build_orbit build -DBUILD_TESTING=ON >/dev/null
scripts/web.sh --build >/dev/null
ORBIT_WEB_FIGURES=1 ORBIT_WEB_DIR=build-web/test ORBIT_PLAYERS_WEB_DIR=build-web/web ORBIT_BUILD_DIR=build \
    node --test --test-name-pattern="figures" tests/web/runs_test.mjs 2>&1 | sed -n 's/^# //p' |
    grep -v "^\(tests\|suites\|pass\|fail\|cancelled\|skipped\|todo\|duration_ms\) "
