# Sourced by the solver's benchmarks: builds orbit-level from revision $1 into
# build-bench/before/build, from the revision's own files, for the "before" of a comparison.
build_before() {
    local rev="$1" before=build-bench/before
    rm -rf "$before/src" && mkdir -p "$before/src"
    git archive "$rev" | tar -x -C "$before/src"
    cmake -S "$before/src" -B "$before/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >/dev/null
    cmake --build "$before/build" -j "$(nproc)" --target orbit-level >/dev/null
}
