#!/usr/bin/env bash
# The player's wait for the page's first frame: from the navigation's start (the address
# entered) until the first frame is painted, each load a new player's (no cache, no service
# worker), page and server on 127.0.0.1. Builds the page, then runs the browser suite's
# first-frame test ROUNDS times (three by default); each prints the median of five loads and
# the other work on the machine meanwhile. Figures taken while other work ran are no figures.
#   bench/web_first_frame.sh            three rounds
#   ROUNDS=20 bench/web_first_frame.sh  as measured in docs/performance.md
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build_orbit build -DBUILD_TESTING=ON >/dev/null
scripts/web.sh --build >/dev/null
for _ in $(seq "${ROUNDS:-3}"); do
    ORBIT_WEB_DIR=build-web/test ORBIT_PLAYERS_WEB_DIR=build-web/web ORBIT_BUILD_DIR=build \
        node --test --test-name-pattern="first frame" tests/web/web_test.mjs 2>&1 |
        grep -o "first frame: .*" || true
done
