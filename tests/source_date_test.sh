#!/usr/bin/env bash
# The date the packages are stamped with: a checkout's commit time, and for a release tarball
# (git archive: no .git) the date of the newest changelog entry, the same for two tarballs
# unpacked at different times and for one unpacked inside another checkout.
#
# usage: source_date_test.sh SOURCE_DIR
set -euo pipefail
src="$(cd "$1" && pwd)"
tmp="$(mktemp -d /tmp/orbit-source-date-XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
epoch_of() { cmake -DSOURCE_DIR="$1" -P "$src/cmake/source_date_epoch.cmake" 2>&1; }
failed=0
expect() {  # expect WHAT GOT WANTED
    if [ "$2" = "$3" ]; then echo "ok: $1 ($2)"; else echo "FAIL: $1: $2, not $3"; failed=1; fi
}

expect "a checkout: its commit's time" "$(epoch_of "$src")" "$(git -C "$src" log -1 --format=%ct)"

newest="$(grep -m1 -o -E '^## [^ ]+ \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$' "$src/CHANGELOG.md" |
    grep -o -E '[0-9]{4}-[0-9]{2}-[0-9]{2}')"
changelog="$(date -u -d "$newest" +%s)"
mkdir -p "$tmp/now" "$tmp/long-ago" "$tmp/repo/inside"
git -C "$src" archive HEAD | tar -x -C "$tmp/now"
git -C "$src" archive HEAD | tar -x -C "$tmp/long-ago"
find "$tmp/long-ago" -exec touch -d "2001-02-03 04:05:06" {} +
git init -q "$tmp/repo"  # an unrelated checkout around the unpacked tarball
git -C "$tmp/repo" -c user.name=x -c user.email=x@x commit -q --allow-empty -m x
git -C "$src" archive HEAD | tar -x -C "$tmp/repo/inside"
for dir in now long-ago repo/inside; do
    expect "a tarball unpacked in $dir: the newest changelog entry ($newest)" \
        "$(epoch_of "$tmp/$dir")" "$changelog"
done

# Leap days and the turn of the year are counted as date(1) counts them.
for day in 1970-01-01 2000-02-29 2024-03-01 2099-12-31; do
    printf '# Changelog\n\n## 9.9.9 (%s)\n\n## 1.0.0 (2001-01-01)\n' "$day" >"$tmp/now/CHANGELOG.md"
    expect "a changelog dated $day" "$(epoch_of "$tmp/now")" "$(date -u -d "$day" +%s)"
done
exit $failed
