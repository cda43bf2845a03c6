// Frames per second of the game's own frame code on one core, stepped headless through the
// first shipped level with no key held: once drawing every frame into memory with the
// game's rasteriser, once without drawing. Prints "drawing FPS" and "stepping FPS".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game.h"
#include "levels/memory_files.h"
#include "platform/headless.h"

namespace {

double FramesPerSecond(bool draw, const std::vector<uint8_t>& level, double seconds) {
    HeadlessPlatform platform(draw);
    MemoryLevelFiles files;
    files.files["1"] = level;
    long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        GameState state;
        HeldInput noKeys;
        StartGame(state, platform, files);
        while (StepFrame(state, platform, files, noKeys) == Ending::None) {
            platform.Cls();
            ++frames;
        }
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return frames / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: headless-bench LEVEL_FILE [SECONDS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> level((std::istreambuf_iterator<char>(in)), {});
    const double seconds = argc > 2 ? std::stod(argv[2]) : 2.0;
    std::printf("drawing %.0f\n", FramesPerSecond(true, level, seconds));
    std::printf("stepping %.0f\n", FramesPerSecond(false, level, seconds));
    return 0;
}
