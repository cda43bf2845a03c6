// The benchmarks' own build of the game: the game's entry and SDL window compiled with
// ORBIT_TRACED, so that each stage of its start-up and each present is written to standard
// error as "STAGE MICROSECONDS" on the monotonic clock, and the benchmarks can measure
// start-up, the pacing of real frames and the way out. The game a player runs has none of it.
#include <chrono>
#include <cstdio>

#include "app/entry.h"
#include "platform/trace.h"

void TraceStage(const char* stage) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "%s %lld\n", stage,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

int main() {
    return RunOrbit();
}
