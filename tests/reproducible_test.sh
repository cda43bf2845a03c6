#!/usr/bin/env bash
# Builds the Debian packages twice from the commit checked out in SOURCE_DIR, each time in a
# fresh clone in a folder of its own, one after the other, with a different umask, time zone
# and locale, and checks that both builds made the same bytes: the game's package and its
# debug package. On a difference it shows where the packages differ.
#
# usage: reproducible_test.sh SOURCE_DIR
set -euo pipefail
src="$(cd "$1" && pwd)"
commit="$(git -C "$src" rev-parse HEAD)"
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
    echo "note: the working tree has changes that are not committed; this checks $commit"
fi
tmp="$(mktemp -d /tmp/orbit-reproducible-XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

# build_packages FOLDER UMASK TZ LOCALE: clones the commit into FOLDER/src, builds what the
# package needs into FOLDER/build and packs it there.
build_packages() {
    local dir="$1"
    git clone -q --no-hardlinks "$src" "$dir/src"
    git -C "$dir/src" -c advice.detachedHead=false checkout -q "$commit" 2>/dev/null ||
        { git -C "$dir/src" fetch -q origin "$commit" && git -C "$dir/src" checkout -q "$commit"; }
    (
        umask "$2"
        export TZ="$3" LC_ALL="$4"
        unset SOURCE_DATE_EPOCH
        cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            >"$dir/log" 2>&1
        cmake --build "$dir/build" -j 2 >>"$dir/log" 2>&1
        cd "$dir/build" && cpack -G DEB >>"$dir/log" 2>&1
    ) || { cat "$dir/log"; echo "FAIL: the build in $dir failed"; exit 1; }
}

start=$SECONDS
build_packages "$tmp/a" 0022 UTC C.UTF-8
build_packages "$tmp/second-build-elsewhere" 0002 UTC-13 C
echo "two package builds of $commit took $((SECONDS - start)) s"

status=0
for package in orbit_*.deb orbit-dbgsym_*.ddeb; do
    first=("$tmp"/a/build/$package)
    second=("$tmp"/second-build-elsewhere/build/$package)
    if [ ! -f "${first[0]}" ] || [ ! -f "${second[0]}" ]; then
        echo "FAIL: a build made no $package"
        status=1
        continue
    fi
    if cmp -s "${first[0]}" "${second[0]}"; then
        echo "same bytes: $(basename "${first[0]}") ($(stat -c %s "${first[0]}") bytes," \
            "sha256 $(sha256sum "${first[0]}" | cut -c1-16)...)"
        continue
    fi
    status=1
    echo "FAIL: the two builds of $(basename "${first[0]}") differ"
    for side in first second; do
        declare -n deb=$side
        mkdir -p "$tmp/$side"
        dpkg-deb --raw-extract "${deb[0]}" "$tmp/$side/root"
        dpkg-deb --contents "${deb[0]}" >"$tmp/$side/contents"
    done
    diff "$tmp/first/contents" "$tmp/second/contents" || true
    diff -r --no-dereference "$tmp/first/root" "$tmp/second/root" || true
    rm -rf "$tmp/first" "$tmp/second"
done
exit $status
