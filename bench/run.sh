#!/usr/bin/env bash
# Builds orbit (Release) with its benchmark programs and prints the table of figures.
#   bench/run.sh            three runs of each figure (about five minutes)
#   RUNS=5 bench/run.sh     more runs
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xauth xfonts-base time python3 python3-xlib xdotool openbox \
    python3-numpy
build_orbit build -DORBIT_BENCH=ON >/dev/null
exec /usr/bin/python3 bench/run.py build
