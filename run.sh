#!/usr/bin/env bash
# Builds orbit (Release, into build/) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}"
build_orbit build -DBUILD_TESTING=OFF >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "orbit needs a display to open its window; none is set (try: xvfb-run ./run.sh)" >&2
    exit 1
fi
exec build/orbit
