// The level editor's module in the browser (its page's editor.js and editor-worker.js): the
// level maker's tools of orbit-level on the game's own core, compiled to WebAssembly. The
// page holds the objects being edited and hands them over after each edit; everything that
// decides or draws is here: the level file's bytes and text, reading a file the user opens,
// check's warnings, the solver and its verdict, the picture of the level and of a plan's
// track, and the game itself playing a plan. The texts are orbit-level's own (tools/reports.h).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/constants.h"
#include "game/game.h"
#include "game/input.h"
#include "game/plan.h"
#include "levels/level_file.h"
#include "levels/level_text.h"
#include "levels/memory_files.h"
#include "platform/drawing_platform.h"
#include "platform/web/web_platform.h"  // kImageDataLayout
#include "render/canvas.h"
#include "tools/check.h"
#include "tools/render.h"
#include "tools/reports.h"
#include "solver/solver.h"
#include "tools/track.h"

namespace {

Level levels[2];  // the levels 1 and 2 being edited
Canvas picture(kWindowSize, kWindowSize, kImageDataLayout);
std::string text;              // the text a call returned last
std::vector<uint8_t> bytes;    // the bytes editor_encode made last
std::vector<int32_t> objects;  // the objects editor_objects listed last
GameResult game;               // the last search's result
size_t warnings = 0;           // the warnings editor_check found last

Level& Edited(int level) {
    return levels[level == 2 ? 1 : 0];
}

const char* Said(std::string said) {
    text = std::move(said);
    return text.c_str();
}

// The game playing a plan on both levels, drawn as the page's game draws it.
class WatchPlatform : public DrawingPlatform {
  public:
    void OpenWindow(int width, int height) override {
        MakeBackBuffer(width, height, kImageDataLayout);
    }
    void Flip() override { frame = &buffer_->Settled(); }
    bool KeyDown(int) override { return false; }
    int KeyHits(int) override { return 0; }
    const Canvas* frame = nullptr;
};

struct Watch {
    GameState state;
    WatchPlatform platform;
    MemoryLevelFiles files;
    ListedInput input;
    size_t planFrames = 0;
    bool over = false;
};
std::unique_ptr<Watch> watch;

}  // namespace

extern "C" {

// The objects of a level, as the page lists them: (obstacle 0 or 1, x, y) for each, coins
// first, each group in file order. -1 when a group holds more than a level file can.
EMSCRIPTEN_KEEPALIVE int editor_set_objects(int level, const int32_t* list, int count) {
    Level made;
    for (int i = 0; i < count; ++i)
        made.Objects.push_back({list[3 * i + 1], list[3 * i + 2], list[3 * i] != 0 ? 1 : 0});
    std::stable_partition(made.Objects.begin(), made.Objects.end(),
                          [](const TCoin& o) { return o.Obstacle == 0; });
    made.Coins = static_cast<int32_t>(std::count_if(
        made.Objects.begin(), made.Objects.end(), [](const TCoin& o) { return o.Obstacle == 0; }));
    if (static_cast<size_t>(made.Coins) > kMostPerKind ||
        made.Objects.size() - static_cast<size_t>(made.Coins) > kMostPerKind)
        return -1;
    Edited(level) = std::move(made);
    return 0;
}

// The level's objects as editor_set_objects takes them; editor_object_count says how many.
EMSCRIPTEN_KEEPALIVE int editor_object_count(int level) {
    return static_cast<int>(Edited(level).Objects.size());
}
EMSCRIPTEN_KEEPALIVE const int32_t* editor_objects(int level) {
    objects.clear();
    for (const TCoin& o : Edited(level).Objects)
        objects.insert(objects.end(), {o.Obstacle, o.X, o.Y});
    return objects.data();
}

// The level file, as `orbit-level pack` writes it: its size, then its bytes.
EMSCRIPTEN_KEEPALIVE int editor_encode(int level) {
    bytes = EncodeLevel(Edited(level));
    return static_cast<int>(bytes.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* editor_bytes() {
    return bytes.data();
}

// The level text, as `orbit-level dump` prints it.
EMSCRIPTEN_KEEPALIVE const char* editor_text(int level) {
    return Said(LevelToText(Edited(level)));
}

// Bytes for the level called `name`: the first of them (at most a level text's worth and one
// more) and the whole size (negative: more than `size`, how many not known). `textToo`: a file
// the user opened, which may be a level text, as `orbit-level play` takes a level; otherwise
// (a shared link, the level files beside the page) a level file only, as the game reads it.
// 0 with the level replaced (editor_message then holds any warning), or -1 with the level as
// it was and the error in editor_message: the words orbit-level says of the same file.
EMSCRIPTEN_KEEPALIVE int editor_open(int level, const char* name, const uint8_t* data, int size,
                                     double total, int textToo) {
    std::string errors, warnings;
    const std::string given(data, data + size);
    const uintmax_t whole = total < 0 ? kSizeUnknown : static_cast<uintmax_t>(total);
    const bool read = textToo ? ReadLevelOrText(name, given, whole, Edited(level), errors, warnings)
                              : ReadLevelBytes(name, given, whole, Edited(level), errors, warnings);
    Said(read ? warnings : errors);
    return read ? 0 : -1;
}
// The most bytes a level file holds: two counts, and 255 coins and 255 obstacles.
EMSCRIPTEN_KEEPALIVE int editor_largest_level_file() {
    return static_cast<int>(kLargestLevelFile);
}
EMSCRIPTEN_KEEPALIVE const char* editor_message() {
    return text.c_str();
}

// `orbit-level check` of the level called `name`: its warnings, or that there are none.
// editor_warning_count: how many warnings that report gave (0: the all-clear line).
EMSCRIPTEN_KEEPALIVE const char* editor_check(int level, const char* name) {
    const std::vector<std::string> found = CheckLevel(Edited(level));
    warnings = found.size();
    return Said(CheckReport(name, Edited(level), found));
}
EMSCRIPTEN_KEEPALIVE int editor_warning_count() {
    return static_cast<int>(warnings);
}

// The picture `orbit-level render` draws of the level, 640 x 640 RGBA.
EMSCRIPTEN_KEEPALIVE const Pixel* editor_render(int level) {
    RenderLevel(Edited(level), picture);
    return picture.data();
}

// The picture `orbit-level render --plan` draws: the level with the track of a plan (plan file
// text) played from the angle and radius given. Null when the plan cannot be read.
EMSCRIPTEN_KEEPALIVE const Pixel* editor_render_track(int level, const char* plan, double angle,
                                                      int radius) {
    try {
        const Track track =
            FollowPlan(Edited(level), PlanFromText(plan), static_cast<float>(angle), radius);
        RenderTrack(track, Edited(level), picture);
        Said(DescribeTrack(track));
    } catch (const std::exception& e) {
        Said(e.what());
        return nullptr;
    }
    return picture.data();
}

// `orbit-level solve 1 2` of the two edited levels, the whole game searched as one from the
// game's start, bounded as solve bounds it (a time limit of 0: none): the verdict, in
// solve's words, and its exit status from editor_game_status. Progress goes to the page's
// Module.onSolveProgress(frame, states, seconds, frames of the best plan so far), at most
// every 100 ms.
EMSCRIPTEN_KEEPALIVE const char* editor_solve_game(double timeLimit) {
    SolveOptions options;  // the game's start: the Angle and Radius of its first frame
    options.timeLimit = timeLimit;
    double told = -1;
    options.progress = [&told](const SolveProgress& p) {
        if (p.seconds < told + 0.1) return;
        told = p.seconds;
        EM_ASM(
            {
                if (Module.onSolveProgress) Module.onSolveProgress($0, $1, $2, $3);
            },
            p.frame, static_cast<double>(p.states), p.seconds, static_cast<double>(p.bestFrames));
    };
    const auto begin = std::chrono::steady_clock::now();
    game = SolveGame(levels[0], levels[1], options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::string names[2] = {"1", "2"};
    return Said(GameVerdict(names, levels, game, seconds));
}
EMSCRIPTEN_KEEPALIVE int editor_game_status() {
    return SolveStatus(game.status);
}
// When the game was won: its frames over both levels, and whether no game is shorter (1) or
// the search ended before it could tell (0): the game's par, or the best known.
EMSCRIPTEN_KEEPALIVE int editor_game_frames() {
    return static_cast<int>(game.plans[0].size() + game.plans[1].size());
}
EMSCRIPTEN_KEEPALIVE int editor_game_proven() {
    return game.status == SolveResult::Won && game.proven ? 1 : 0;
}
// When the game was won: level 1's or level 2's part of the plan, as `solve --plan-out PLAN`
// writes PLAN.1 and PLAN.2, and the Angle and Radius that level starts with.
EMSCRIPTEN_KEEPALIVE const char* editor_game_plan(int level) {
    return Said(PlanToText(game.plans[level == 2 ? 1 : 0]));
}
EMSCRIPTEN_KEEPALIVE double editor_game_angle(int level) {
    return game.angle[level == 2 ? 1 : 0];
}
EMSCRIPTEN_KEEPALIVE int editor_game_radius(int level) {
    return game.radius[level == 2 ? 1 : 0];
}
// solve's default bound on the time of a search, in seconds.
EMSCRIPTEN_KEEPALIVE double editor_default_time_limit() {
    return kDefaultTimeLimit;
}

// The game on both edited levels with a plan's keys (level 1's plan, then level 2's, as one
// plan file text): editor_watch_start starts it and plays its first frame, editor_watch_frame
// plays each next one (both return the ending's number, 0 while it goes on, -1 on an error
// with editor_message set), editor_watch_pixels is the frame last shown.
EMSCRIPTEN_KEEPALIVE int editor_watch_frame();
EMSCRIPTEN_KEEPALIVE int editor_watch_start(const char* plan) {
    watch = std::make_unique<Watch>();
    try {
        std::vector<FrameInput> keys = InputsOf(PlanFromText(plan));
        watch->planFrames = keys.size();
        watch->input = ListedInput(std::move(keys));
        watch->files.Set("1", EncodeLevel(levels[0]));
        watch->files.Set("2", EncodeLevel(levels[1]));
        StartGame(watch->state, watch->platform, watch->files);
    } catch (const std::exception& e) {
        Said(e.what());
        watch.reset();
        return -1;
    }
    return editor_watch_frame();
}
EMSCRIPTEN_KEEPALIVE int editor_watch_frame() {
    if (!watch || watch->over) return -1;
    try {
        const Ending ending = StepFrame(watch->state, watch->platform, watch->files, watch->input);
        if (ending != Ending::None) {
            watch->over = true;
            return static_cast<int>(ending);
        }
        EndFrame(watch->platform);
    } catch (const std::exception& e) {
        Said(e.what());
        watch->over = true;
        return -1;
    }
    return 0;
}
EMSCRIPTEN_KEEPALIVE const Pixel* editor_watch_pixels() {
    return watch && watch->platform.frame ? watch->platform.frame->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int editor_watch_level() {
    return watch ? watch->state.Level : 0;
}
// How the watched game ended (editor_watch_frame's ending), in `orbit-level play --plan`'s
// words: the frame, the level, how, and the plan's length.
EMSCRIPTEN_KEEPALIVE const char* editor_watch_report(int ending) {
    if (!watch) return "";
    return Said(GameEndedReport(watch->input.asked(), watch->state.Level,
                                static_cast<Ending>(ending), watch->planFrames));
}

}  // extern "C"
