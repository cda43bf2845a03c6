#!/usr/bin/env bash
# The browser version: builds the page into build-web/web/ (static files any web server can
# host: index.html, orbit.js, orbit-web.js, orbit-web.wasm, the level files 1 and 2, and for
# installing and offline play orbit.webmanifest, service-worker.js and the icons; the level
# editor beside it: editor.html, editor.js, editor-worker.js, editor-web.js, editor-web.wasm)
# and serves it on 127.0.0.1 (the editor at /editor.html). The tests' page (the same with
# stepping and fingerprints, for tests/web/web_test.mjs) is built beside it into
# build-web/test/; it is never served.
#   scripts/web.sh            build, then serve on port 8060 (ORBIT_WEB_PORT) until Ctrl-C
#   scripts/web.sh --build    build only
set -euo pipefail
cd "$(dirname "$0")/.."
port="${ORBIT_WEB_PORT:-8060}"
# A port that cannot be served on is refused before the build, not after it.
[ "${1:-}" = "--build" ] || python3 scripts/serve-web.py --check "$port"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" emscripten python3
# The level files are packed, and the icons drawn, by the desktop build's tools.
build_orbit build --target levels make-icon >/dev/null
# Emscripten's own scripts need Debian's Node.js modules, whichever node runs them.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)" >/dev/null
# Two pages: build-web/web/ for players, build-web/test/ with the tests' additions beside it.
# The tests' page finds par as the players' does, with the editor's worker and module.
cp build-web/web/editor-worker.js build-web/web/editor-web.js build-web/web/editor-web.wasm build-web/test/
for web in build-web/web build-web/test; do
    cp build/1 build/2 "$web/"
    for size in 32 180 192 512; do build/dist/make-icon "$size" "$web/icon-$size.png"; done
    # The service worker holds the SHA-256 of every file it keeps, so that a player's browser
    # keeps a new build whole, or keeps the last one.
    node scripts/service-worker.mjs "$web"
done
web=build-web/web
[ "${1:-}" = "--build" ] && exit 0
exec python3 scripts/serve-web.py "$port" "$web"
