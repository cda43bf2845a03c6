// What every platform's build must agree on, from the desktop build's headless platform.
//   frame-hashes LEVEL1 LEVEL2 PLAN     (PLAN in orbit-level's plan format; "-" for none)
//       plays a whole game from the key plan (Esc is pressed with its last frame) and prints
//       the fingerprint of each frame presented, one line of 16 hex digits each, then
//       "ending NAME" (or "error TEXT")
//   frame-hashes --positions ANGLE
//       for each angle a level passes through from ANGLE (2000 frames of the orbit's turn),
//       a fingerprint of the player's positions at every radius, one line each
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "levels/memory_files.h"
#include "platform/headless.h"
#include "tools/plan.h"

namespace {

std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* Name(Ending e) {
    switch (e) {
        case Ending::Quit:
            return "quit";
        case Ending::SpeedOut:
            return "speed-out";
        case Ending::Obstacle:
            return "obstacle";
        case Ending::GameComplete:
            return "game-complete";
        case Ending::None:
            break;
    }
    return "none";
}

}  // namespace

// 32-bit FNV-1a over the positions at every radius, as the page computes it too.
uint32_t PositionsAt(float angle) {
    uint32_t hash = 2166136261u;
    for (int32_t r = -kMaxRadius; r <= kMaxRadius; ++r) {
        const Point p = PlayerPosition(angle, r);
        for (uint32_t v : {static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y)}) {
            hash ^= v;
            hash *= 16777619u;
        }
    }
    return hash;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--positions") {
        float angle = std::stof(argv[2]), speed = kStartSpeed;
        do std::printf("%08" PRIx32 "\n", PositionsAt(angle));
        while (TurnOrbit(angle, speed));
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: frame-hashes LEVEL1 LEVEL2 PLAN\n");
        return 2;
    }
    MemoryLevelFiles files;
    for (int i : {1, 2}) {
        const std::string bytes = Slurp(argv[i]);
        files.files[std::to_string(i)].assign(bytes.begin(), bytes.end());
    }
    std::vector<FrameInput> script;
    if (std::string(argv[3]) != "-") script = InputsOf(PlanFromText(Slurp(argv[3])));
    try {
        const ScriptedGame game = PlayScript(files, script);
        for (uint64_t h : game.hashes) std::printf("%016" PRIx64 "\n", h);
        std::printf("ending %s\n", Name(game.ending));
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
    }
    return 0;
}
