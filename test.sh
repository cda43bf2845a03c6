#!/usr/bin/env bash
# Builds orbit and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" googletest libgtest-dev xvfb xauth xdotool imagemagick openbox \
    python3 python3-xlib python3-numpy
build_orbit build -DBUILD_TESTING=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
