# Shared by run.sh and test.sh: installs missing Debian packages and builds into build/.
# Source it; it defines ensure_packages and build_orbit.

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null || return 1
}

# build_orbit DIR [CMAKE_OPTION ...] [--target TARGET ...]
build_orbit() {
    local dir="$1" options=() targets=()
    shift
    while [ $# -gt 0 ]; do
        if [ "$1" = "--target" ]; then
            shift
            targets+=("$@")
            break
        fi
        options+=("$1")
        shift
    done
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null || return 1
    cmake --build "$dir" -j "$(nproc)" ${targets[@]+--target "${targets[@]}"} || return 1
}

BUILD_PACKAGES=(g++ cmake make libsdl2-dev libpng-dev)
