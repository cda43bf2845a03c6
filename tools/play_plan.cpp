// `orbit-level play --plan`: the game's own loop and window in this process, with the keys
// of a plan. A plan holds keys frame by frame and a win can hang on a single frame, so the
// keys are given to the frame that asks for them rather than sent as window events, which
// would land on whichever frame happened to read them.
#include <cfenv>
#include <cstdio>

#include "game/game.h"
#include "levels/memory_files.h"
#include "platform/sdl_platform.h"
#include "tools/play.h"

namespace {

// The window as the game sees it, with A and S held as the plan says in each frame.
class PlanKeys : public Platform {
  public:
    PlanKeys(Platform& window, const Plan& plan) : window_(window), plan_(plan) {}

    void OpenWindow(int width, int height) override { window_.OpenWindow(width, height); }
    void SetClsColor(int red, int green, int blue) override {
        window_.SetClsColor(red, green, blue);
    }
    void SetColor(int red, int green, int blue) override { window_.SetColor(red, green, blue); }
    void DrawOval(float left, float top, float width, float height) override {
        window_.DrawOval(left, top, width, height);
    }
    void DrawRect(float left, float top, float width, float height) override {
        window_.DrawRect(left, top, width, height);
    }
    void Cls() override { window_.Cls(); }
    void Flip() override {
        window_.Flip();
        ++frame_;
    }
    bool KeyDown(int code) override {
        const bool held = window_.KeyDown(code);  // the window's events are taken in as ever
        if (frame_ >= plan_.size() || (code != kKeyA && code != kKeyS)) return held;
        const FrameInput keys = InputOf(plan_[frame_]);
        return code == kKeyA ? keys.a : keys.s;
    }
    int KeyHits(int code) override { return window_.KeyHits(code); }

    size_t frame() const { return frame_; }  // frames presented

  private:
    Platform& window_;
    const Plan& plan_;
    size_t frame_ = 0;
};

const char* Describe(Ending ending) {
    switch (ending) {
        case Ending::Quit:
            return "Esc was pressed";
        case Ending::SpeedOut:
            return "the speed ran out";
        case Ending::Obstacle:
            return "an obstacle was touched";
        case Ending::GameComplete:
            return "every coin of both levels was taken";
        case Ending::None:
            break;
    }
    return "?";
}

}  // namespace

int PlayPlan(const Level& one, const Level& two, const Plan& plan) {
    std::fesetenv(FE_DFL_ENV);  // the game's arithmetic, whatever this process inherited
    MemoryLevelFiles files;
    files.files["1"] = EncodeLevel(one);
    files.files["2"] = EncodeLevel(two);
    GameState state;
    try {
        const std::unique_ptr<Platform> window = MakeSdlPlatform();
        PlanKeys keys(*window, plan);
        const Ending ending = RunGame(state, keys, files);
        // The frame that ended the game is presented unless Esc ended it after the flip.
        const size_t frame = keys.frame() + (ending == Ending::Quit ? 0 : 1);
        std::printf("the game ended in frame %zu, in level %d: %s", frame, state.Level,
                    Describe(ending));
        if (!plan.empty()) std::printf(" (the plan has %zu frames)", plan.size());
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 255;
}
