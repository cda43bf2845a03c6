#!/usr/bin/env bash
# The browser version: builds the page into build-web/web/ (static files any web server can
# host: index.html, orbit.js, orbit-web.js, orbit-web.wasm and the level files 1 and 2) and
# serves it on 127.0.0.1.
#   scripts/web.sh            build, then serve on port 8060 (ORBIT_WEB_PORT) until Ctrl-C
#   scripts/web.sh --build    build only
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" emscripten python3
# The level files are packed by the desktop build's orbit-level.
build_orbit build --target levels >/dev/null
# Emscripten's own scripts need Debian's Node.js modules, whichever node runs them.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)" >/dev/null
cp build/1 build/2 build-web/web/
[ "${1:-}" = "--build" ] && exit 0
port="${ORBIT_WEB_PORT:-8060}"
echo "orbit is at http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/web "$port"
