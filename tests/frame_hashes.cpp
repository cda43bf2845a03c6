// What every platform's build must agree on, from the desktop build's headless platform.
//   frame-hashes LEVEL1 LEVEL2 PLAN     (PLAN in orbit-level's plan format; "-" for none)
//       plays a whole game from the key plan (Esc is pressed with its last frame) and prints
//       the fingerprint of each frame presented, one line of 16 hex digits each, then
//       "ending NAME" (or "error TEXT")
//   frame-hashes --positions ANGLE
//       for each angle a level passes through from ANGLE (2000 frames of the orbit's turn),
//       a fingerprint of the player's positions at every radius, one line each
//   frame-hashes --angles N
//       the orbit's angle before a level's first frame and after each of its first N frames
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "game/plan.h"
#include "levels/memory_files.h"
#include "platform/headless.h"
#include "tests/positions.h"

namespace {

std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--positions") {
        std::fputs(PositionFingerprints(std::stof(argv[2])).c_str(), stdout);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--angles") {
        std::fputs(AnglesOfFrames(std::stoi(argv[2])).c_str(), stdout);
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
        std::printf("ending %s\n", EndingName(game.ending));
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
    }
    return 0;
}
