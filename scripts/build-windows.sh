#!/usr/bin/env bash
# Builds the game for 64-bit Windows on this Debian machine and packs it for players:
#   build-windows/orbit/orbit-VERSION-windows-x86_64.zip
# holding orbit.exe, orbit-level.exe, the level files 1 and 2 and a short readme.
#
# Installs what is missing (MinGW-w64, Wine, ...), builds SDL2 and libpng from Debian's own
# source packages into build-windows/deps/ once (later runs reuse them), then cross-builds the
# game with cmake/mingw-w64.cmake. Build-time helpers (the level packer, the icon painter) are
# Windows programs too and run through Wine, in a Wine prefix of the build's own.
#
# Usage: scripts/build-windows.sh [BUILD_DIR]     (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
source scripts/wine-env.sh

OUT="${1:-build-windows}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"
DEPS="$OUT/deps"
PREFIX="$DEPS/prefix"
MINGW=/usr/x86_64-w64-mingw32
JOBS=2  # the machine is shared: never more

ensure_packages "${WINDOWS_BUILD_PACKAGES[@]}"

# quiet LOG COMMAND...: runs the command with its output in LOG; shows the end of it on failure.
quiet() {
    local log="$1"
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "failed: $* (whole output in $log)" >&2
        return 1
    fi
}

sudo_if_needed() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# A deb-src entry for every deb entry of this release, taken from the machine's own apt
# sources (same URIs, suites and components), unless the machine has one already.
ensure_deb_src() {
    local entries
    entries="$(python3 scripts/deb_src_entries.py)" || return 1
    [ -z "$entries" ] && return 0
    echo "Adding deb-src entries derived from the apt sources (for apt-get source)"
    printf '%s\n' "$entries" | sudo_if_needed tee /etc/apt/sources.list.d/orbit-deb-src.sources \
        >/dev/null
    sudo_if_needed apt-get update -qq
}

# Unpacks Debian's source package NAME into DIR (patches applied as Debian ships them).
fetch_source() {
    local name="$1" dir="$2"
    rm -rf "$dir" "$DEPS/download-$name"
    mkdir -p "$DEPS/download-$name"
    # The newest version first; a mirror may lack it (a security update not mirrored yet).
    local version got=""
    for version in $(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -V -r -u); do
        rm -f "$DEPS/download-$name"/*
        if (cd "$DEPS/download-$name" &&
            apt-get source --download-only -qq "$name=$version" >/dev/null 2>&1); then
            got="$version"
            break
        fi
    done
    if [ -z "$got" ]; then
        echo "apt-get source $name failed for every version apt knows" >&2
        return 1
    fi
    dpkg-source -x "$DEPS/download-$name"/*.dsc "$dir" >/dev/null 2>&1
    basename "$DEPS/download-$name"/*.dsc
}

# SDL's parts for Windows: only what the game uses, video, events and game controllers (XInput,
# DirectInput, raw input and HIDAPI pads, and the virtual pads the tests plug in). No sound,
# haptics, sensors or GPU renderers. A prefix built with other options is built again.
SDL_OPTIONS="-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
-DSDL_AUDIO=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF \
-DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON -DSDL_XINPUT=ON -DSDL_DIRECTX=ON \
-DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
-DSDL_RENDER_D3D=OFF -DSDL_WASAPI=OFF"

# SDL2 and libpng, static, for Windows: built once, then reused.
build_deps() {
    if [ -f "$PREFIX/built-from" ] && [ "$(tail -n 1 "$PREFIX/built-from")" = "$SDL_OPTIONS" ]; then
        echo "SDL2 and libpng for Windows: reusing $PREFIX ($(head -n 2 "$PREFIX/built-from" | tr '\n' ' '))"
        return 0
    fi
    ensure_deb_src
    local toolchain="$PWD/cmake/mingw-w64.cmake" sdl png started=$SECONDS
    rm -rf "$PREFIX"
    sdl="$(fetch_source libsdl2 "$DEPS/libsdl2")"
    png="$(fetch_source libpng1.6 "$DEPS/libpng")"
    echo "Building $png for Windows"
    quiet "$DEPS/libpng-configure.log" cmake -S "$DEPS/libpng" -B "$DEPS/libpng-build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$MINGW/lib/libz.a" -DZLIB_INCLUDE_DIR="$MINGW/include"
    quiet "$DEPS/libpng.log" cmake --build "$DEPS/libpng-build" -j "$JOBS"
    quiet "$DEPS/libpng-install.log" cmake --install "$DEPS/libpng-build"
    echo "Building $sdl for Windows (a few minutes)"
    # shellcheck disable=SC2086  # one word an option
    quiet "$DEPS/libsdl2-configure.log" cmake -S "$DEPS/libsdl2" -B "$DEPS/libsdl2-build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        $SDL_OPTIONS
    quiet "$DEPS/libsdl2.log" cmake --build "$DEPS/libsdl2-build" -j "$JOBS"
    quiet "$DEPS/libsdl2-install.log" cmake --install "$DEPS/libsdl2-build"
    printf '%s\n%s\n%s\n' "$sdl" "$png" "$SDL_OPTIONS" >"$PREFIX/built-from"
    rm -rf "$DEPS/libsdl2-build" "$DEPS/libpng-build"
    echo "SDL2 and libpng built in $((SECONDS - started)) s"
}

build_deps

# The game, its level files and the zip. Generators run through Wine: start its server
# quietly first, so that none of its helpers holds on to this script's output.
wine_start "$OUT/wine" ""
trap 'wine_stop' EXIT
started=$SECONDS
quiet "$OUT/configure.log" cmake -S . -B "$OUT/orbit" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DZLIB_LIBRARY="$MINGW/lib/libz.a" -DZLIB_INCLUDE_DIR="$MINGW/include"
quiet "$OUT/build.log" cmake --build "$OUT/orbit" -j "$JOBS" --target all windows-zip
echo "Windows build: $(ls "$OUT"/orbit/orbit-*-windows-x86_64.zip) ($((SECONDS - started)) s)"
