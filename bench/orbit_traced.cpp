// The game, writing each stage of its start-up and each present to standard error as
// "STAGE MICROSECONDS" on the monotonic clock, so that the benchmarks can measure start-up,
// the pacing of real frames and the way out.
#include <chrono>
#include <cstdio>

#include "app/entry.h"

int main() {
    return RunOrbit([](const char* stage) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::fprintf(stderr, "%s %lld\n", stage,
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    });
}
