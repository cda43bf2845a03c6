// `orbit-level play --plan` and `--record`: the game's own loop and window in this process,
// with the keys of a plan, and the keys as they were played kept. A plan holds keys frame by
// frame and a win can hang on a single frame, so the keys are given to the frame that asks
// for them (the game's input source) rather than sent as window events, which would land on
// whichever frame happened to read them.
#include <cfenv>
#include <cstdio>

#include "game/game.h"
#include "game/input.h"
#include "levels/memory_files.h"
#include "platform/sdl_platform.h"
#include "tools/play.h"
#include "tools/reports.h"

int PlayPlan(const Level& one, const Level& two, const Plan& plan, std::vector<Plan>* recorded) {
    std::fesetenv(FE_DFL_ENV);  // the game's arithmetic, whatever this process inherited
    MemoryLevelFiles files;
    files.files["1"] = EncodeLevel(one);
    files.files["2"] = EncodeLevel(two);
    GameState state;
    try {
        const std::unique_ptr<Platform> window = MakeSdlPlatform();
        ListedInput keys(InputsOf(plan));
        RecordingInput recording(keys, state);
        const Ending ending = RunGame(state, *window, files, recording);
        const size_t frame = keys.asked();  // the frame that ended the game
        if (recorded) {
            recorded->clear();
            for (const std::vector<FrameInput>& level : recording.ByLevel())
                recorded->push_back(PlanOf(level));
        }
        std::printf("%s\n", GameEndedReport(frame, state.Level, ending, plan.size()).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 255;
}
