#!/usr/bin/env bash
# Builds orbit and runs every test through CTest: first the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzz target,
# then the Windows build's tests under Wine, then the whole suite of the Release build (its
# summary comes last).
set -uo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" googletest libgtest-dev clang libclang-rt-14-dev valgrind \
    xvfb xauth xfonts-base xdotool imagemagick openbox weston python3 python3-xlib python3-numpy \
    desktop-file-utils dpkg-dev file strace git lintian devscripts mandoc man-db groff-base appstream \
    || exit 1

failed=()
jobs="$(nproc)"

# Runs ctest in a build folder; prints its summary line, or everything when something fails.
quiet_ctest() {
    local dir="$1"
    shift
    if ctest --test-dir "$dir" -j "$jobs" --output-on-failure -V "$@" >"$dir/ctest.log" 2>&1; then
        grep -E "tests passed" "$dir/ctest.log"
    else
        cat "$dir/ctest.log"
        return 1
    fi
}

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
if build_orbit build-sanitize -DORBIT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug --target unit_tests \
    tools_tests sdl_platform_tests >/dev/null; then
    quiet_ctest build-sanitize -L unit || failed+=(sanitizers)
else
    failed+=("sanitizer build")
fi

echo "== fuzz targets (build-fuzz/)"
if CC=clang CXX=clang++ build_orbit build-fuzz -DORBIT_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >/dev/null; then
    quiet_ctest build-fuzz || failed+=(fuzzing)
    grep -h -o -E "[0-9]+: stat::number_of_executed_units: +[0-9]+" build-fuzz/ctest.log || true
else
    failed+=("fuzz build")
fi

echo "== the browser build (build-web/) and its test driver"
command -v npm >/dev/null || ensure_packages nodejs npm || exit 1
ensure_packages emscripten chromium || exit 1
if [ ! -d tests/web/node_modules ]; then
    (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund >/dev/null) ||
        failed+=("browser test driver")
fi
scripts/web.sh --build || failed+=("browser build")

echo "== the Windows build, and its tests under Wine (build-windows/)"
# The Wine tests compare with the Linux build: build/ first.
if build_orbit build -DBUILD_TESTING=ON >/dev/null && scripts/build-windows.sh; then
    quiet_ctest build-windows/orbit/tests/wine || failed+=(wine)
    grep -h -o "pacing under Wine: .*" build-windows/orbit/tests/wine/ctest.log || true
else
    failed+=("windows build")
fi

echo "== the whole suite (build/)"
if build_orbit build -DBUILD_TESTING=ON; then
    ctest --test-dir build -j "$jobs" --output-on-failure || failed+=(tests)
else
    failed+=(build)
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
