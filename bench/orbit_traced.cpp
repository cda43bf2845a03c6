// The game, writing the time of each present to standard error ("present MICROSECONDS", on
// the monotonic clock), so that the benchmarks can measure the pacing of real frames.
#include <chrono>
#include <cstdio>

#include "game/entry.h"

int main() {
    return RunOrbit([] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "present %lld\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    });
}
