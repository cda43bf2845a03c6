// The browser platform: the game compiled to WebAssembly, driven by the page (orbit.js).
// The page owns time and input: it feeds key events in, calls one frame at a time at the
// deadline the game's pacer gives, and puts the pixels the rasteriser drew on its canvas.
// Nothing here waits or blocks; the rules, the pacer, the key table, the controller buttons'
// table, the endings' names, the level files in memory and the recording of a game are the
// same code the desktop runs.
#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/endings.h"
#include "game/game.h"
#include "game/input.h"
#include "game/plan.h"
#include "game/run.h"
#include "levels/level_file.h"
#include "levels/memory_files.h"
#include "levels/stream.h"
#include "platform/drawing_platform.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/pacer.h"

namespace {

// The page reads its controllers (orbit.js's readGamepads, handed to the module as pollPads)
// and feeds what their buttons hold as key events, before the game reads a key: a button is
// asked at the moment the rules read the keys, as the desktop takes in the window's messages.
// With no controller connected the page reads nothing.
EM_JS(void, PollPads, (), {
    if (Module["pollPads"]) Module["pollPads"]();
});

class WebPlatform : public DrawingPlatform {
  public:
    void OpenWindow(int width, int height) override {
        MakeBackBuffer(width, height, kImageDataLayout);
    }
    // The page has waited for the deadline already; presenting is handing the pixels over.
    void Flip() override {
        frame = &buffer_->Settled();
        changedAll = buffer_->TakeChanges(changes);
        padsDue_ = true;
    }
    // The pads are read twice a frame, as on the desktop: at its first held-key query (A's),
    // so that A and S see one reading of them, taken when the rules read the keys; and at
    // Esc's query, after the frame was presented, so that Back pressed while the frame waited
    // for its deadline ends the game where Esc pressed then would.
    bool KeyDown(int code) override {
        if (padsDue_) {
            padsDue_ = false;
            PollPads();
        }
        return keys.Held(code);
    }
    int KeyHits(int code) override {
        PollPads();
        return keys.TakePresses(code);
    }

    KeyboardState keys;
    const Canvas* frame = nullptr;  // the frame last presented
    bool changedAll = true;         // since the frame before it: everything, or `changes`
    std::vector<PixelBox> changes;

  private:
    bool padsDue_ = true;  // the pads are to be read at the next held-key query
};

// The page's clock: the time of the animation frame being run, handed in by the page. The
// page does the waiting (on animation frames), so the pacer never sleeps here.
class PageClock : public Clock {
  public:
    uint64_t now = 0;
    uint64_t NowMs() override { return now; }
    void SleepUntilMs(uint64_t) override {}
};

struct Session {
    GameState state;
    WebPlatform platform;
    LiveInput keyboard;
    RecordingInput recording{keyboard, state};  // the keys of this game, for its plans
    // A shared run watched: its keys, level 1's then level 2's, played in place of the
    // keyboard's (Esc still ends the watching); and, for a run that ended with Esc, the frame
    // once shown which it was pressed (0: none).
    bool watching = false;
    ListedInput runKeys;
    size_t quitAfter = 0;
    Ending ending = Ending::None;  // how the game ended, once it has

    InputSource& Input() { return watching ? static_cast<InputSource&>(runKeys) : recording; }
    // The frames played so far.
    size_t Frames() const {
        if (watching) return runKeys.asked();
        size_t frames = 0;
        for (const std::vector<FrameInput>& level : recording.ByLevel()) frames += level.size();
        return frames;
    }
};

MemoryLevelFiles files;
std::unique_ptr<Session> session;
std::string message;  // the text of the error that stopped the game, if one did
PageClock pageClock;
FramePacer pacer(pageClock, kFramesPerSecond);
std::string planText;  // the plan orbit_recorded_plan gave last
std::string words;     // the words orbit_ending_words or orbit_run_claim gave last

// An ending as the page says it: "won in frame 1702", or as `orbit-level play` says it.
std::string EndingWords(size_t frame, int level, Ending ending) {
    if (ending == Ending::GameComplete) return "won in frame " + std::to_string(frame);
    return GameEndedReport(frame, level, ending, 0);
}

// Runs a step of the game; errors the desktop would print become the page's message.
template <typename F>
int Guarded(F step) {
    try {
        return step();
    } catch (const std::exception& e) {
        message = e.what();
        return -1;
    }
}

// A page's time (milliseconds, with a fraction) on the pacer's millisecond clock.
uint64_t WholeMs(double now) {
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

}  // namespace

const Canvas* PresentedFrame() {
    return session ? session->platform.frame : nullptr;
}

extern "C" {

// The page hands over each level file before the game starts, or why it could not be had.
EMSCRIPTEN_KEEPALIVE void orbit_set_level(int level, const uint8_t* data, int size) {
    files.Set(std::to_string(level), std::vector<uint8_t>(data, data + size));
}
EMSCRIPTEN_KEEPALIVE void orbit_set_level_error(int level, const char* reason) {
    files.SetError(std::to_string(level), reason);
}

// A level the page cannot hand over at all (a shared link without it, or with text that is
// not base64url): the game's error for it, worded as for a file that cannot be opened, and
// no game. Returns -1 with orbit_message() set.
EMSCRIPTEN_KEEPALIVE int orbit_refuse_level(int level, const char* reason) {
    session.reset();
    message = LevelOpenError(std::to_string(level), reason).what();
    return -1;
}

// The most bytes of a level file the game can read: the page reads no further.
EMSCRIPTEN_KEEPALIVE int orbit_largest_level_file() {
    return static_cast<int>(kLargestLevelFile);
}

// A new game: opens the window and loads level 1. 0, or -1 with orbit_message() set.
EMSCRIPTEN_KEEPALIVE int orbit_start() {
    session = std::make_unique<Session>();
    message.clear();
    return Guarded([] {
        StartGame(session->state, session->platform, files);
        return 0;
    });
}

// One frame up to its presenting; returns how it ended (an Ending, named by
// orbit_ending_name; 0 for none) or -1 with orbit_message() set.
EMSCRIPTEN_KEEPALIVE int orbit_frame() {
    return Guarded([] {
        return static_cast<int>(session->ending = StepFrame(session->state, session->platform,
                                                            files, session->Input()));
    });
}

// Presents the frame and clears for the next; 1 when Esc ends the game.
EMSCRIPTEN_KEEPALIVE int orbit_present() {
    const bool quit = EndFrame(session->platform) ||
                      (session->quitAfter != 0 && session->Frames() == session->quitAfter);
    if (quit) session->ending = Ending::Quit;
    return quit ? 1 : 0;
}

// How the last game (played or watched) ended, as the page says it beside the arena: "won in
// frame 1702", or as `orbit-level play` says any other ending.
EMSCRIPTEN_KEEPALIVE const char* orbit_ending_words() {
    words = session ? EndingWords(session->Frames(), session->state.Level, session->ending) : "";
    return words.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* orbit_message() {
    return message.c_str();
}

// The name of an ending orbit_frame returned: "quit", "obstacle" ...
EMSCRIPTEN_KEEPALIVE const char* orbit_ending_name(int ending) {
    return EndingName(static_cast<Ending>(ending));
}

// The game's pacer on the page's clock: the deadline of a game's first frame, given the time
// it is shown, and of each next frame, given the time the one before was shown. The page
// presents each frame on the animation frame nearest its deadline.
EMSCRIPTEN_KEEPALIVE double orbit_pacer_start(double now) {
    pageClock.now = WholeMs(now);
    pacer.Start();
    return static_cast<double>(pacer.deadline());
}
EMSCRIPTEN_KEEPALIVE double orbit_pacer_next(double now) {
    pageClock.now = WholeMs(now);
    pacer.Wait();
    return static_cast<double>(pacer.deadline());
}

// The frame last presented, 640 x 640 RGBA, and the boxes that changed since the one before
// (x0, y0, x1, y1 each, inclusive); a count of -1 means all of it.
EMSCRIPTEN_KEEPALIVE const Pixel* orbit_pixels() {
    return session->platform.frame ? session->platform.frame->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int orbit_change_count() {
    return session->platform.changedAll ? -1 : static_cast<int>(session->platform.changes.size());
}
EMSCRIPTEN_KEEPALIVE const int* orbit_changes() {
    return reinterpret_cast<const int*>(session->platform.changes.data());
}

// The game's code for a key by its KeyboardEvent.key name ("a", "A", "Escape"), or -1.
EMSCRIPTEN_KEEPALIVE int orbit_key_code(const char* name) {
    return GameKeyNamed(name);
}

// Keys as the page sees them, by the game's codes; a change of focus or visibility.
EMSCRIPTEN_KEEPALIVE void orbit_key(int code, int down, int repeat) {
    if (!session) return;
    if (down)
        session->platform.keys.KeyPressed(code, repeat != 0);
    else
        session->platform.keys.KeyReleased(code);
}
EMSCRIPTEN_KEEPALIVE void orbit_focus_changed() {
    if (session) session->platform.keys.FocusChanged();
}

// The controller buttons the game knows (platform/gamepad.h), by which the page reads a pad
// with the browser's "standard" mapping: how many, and for button `i` its index in that
// mapping and the game's code for the key it stands for.
EMSCRIPTEN_KEEPALIVE int orbit_pad_buttons() {
    return static_cast<int>(std::size(kPadButtons));
}
EMSCRIPTEN_KEEPALIVE int orbit_pad_button(int i) {
    return kPadButtons[i].standardIndex;
}
EMSCRIPTEN_KEEPALIVE int orbit_pad_key(int i) {
    return kPadButtons[i].code;
}
// Whether button `i` is down, given what the browser says of it (GamepadButton's pressed and
// value): a trigger when it has travelled past kTriggerPressed, any other when pressed.
EMSCRIPTEN_KEEPALIVE int orbit_pad_pressed(int i, int pressed, double value) {
    return kPadButtons[i].trigger ? value > kTriggerPressed : pressed != 0;
}

// The last game's keys as it was played, a plan for each level it reached (orbit-level's plan
// format: `play --plan` replays it, `render --plan` draws its track): how many levels, and
// the text of the plan of level `level` (1 for the first).
EMSCRIPTEN_KEEPALIVE int orbit_recorded_levels() {
    return session ? static_cast<int>(session->recording.ByLevel().size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* orbit_recorded_plan(int level) {
    planText.clear();
    if (session) {
        const std::vector<std::vector<FrameInput>> levels = session->recording.ByLevel();
        if (level >= 1 && static_cast<size_t>(level) <= levels.size())
            planText = PlanToText(PlanOf(levels[level - 1]));
    }
    return planText.c_str();
}

}  // extern "C"

// Runs: the game just played as a run's link, and a run's link read and watched
// (game/run.h). The run's ending and frame are the ones its keys come to on its levels, with
// the game's own loop: the same as the game just played gave, frame for frame.
namespace {

std::string runFragment;  // what orbit_run_fragment gave last
Run openedRun;            // the run orbit_open_run read last
int openedLevel = 1;      // the level its keys end in

}  // namespace

extern "C" {

// The link's fragment (without its "#") of the game last played, from the level files it was
// played on and its recording; "" with orbit_message() set when it makes no run (no game, a
// level file that could not be read).
EMSCRIPTEN_KEEPALIVE const char* orbit_run_fragment() {
    runFragment.clear();
    if (!session) {
        message = "no game has been played";
        return runFragment.c_str();
    }
    Run run;
    for (int i = 0; i < 2; ++i) {
        const auto file = files.files.find(std::to_string(i + 1));
        if (file != files.files.end()) run.levels[i] = file->second;
    }
    const std::vector<std::vector<FrameInput>> played = session->recording.ByLevel();
    for (size_t i = 0; i < played.size() && i < 2; ++i) run.plans[i] = PlanOf(played[i]);
    run = WithPlayedEnding(std::move(run));
    const RunReplay replay = ReplayRun(run);
    if (!replay.fits) {
        message = replay.problem;
        return runFragment.c_str();
    }
    Guarded([&] {
        runFragment = RunFragment(run);
        return 0;
    });
    return runFragment.c_str();
}

// Reads a run's link (its fragment, with or without "#") and replays it: 0 when it reads and
// its keys come to the ending it claims, else -1 with orbit_message() saying what is broken or
// does not fit. After a 0 the accessors below tell the run.
EMSCRIPTEN_KEEPALIVE int orbit_open_run(const char* fragment) {
    openedRun = Run{};
    return Guarded([&] {
        Run run = RunFromFragment(fragment);
        const RunReplay replay = ReplayRun(run);
        if (!replay.fits) {
            message = replay.problem;
            return -1;
        }
        openedRun = std::move(run);
        openedLevel = replay.level;
        return 0;
    });
}

// Watching the run orbit_open_run read: a new game on its levels, played from its keys. 0, or
// -1 with orbit_message() set.
EMSCRIPTEN_KEEPALIVE int orbit_watch_start() {
    session = std::make_unique<Session>();
    message.clear();
    files.Set("1", openedRun.levels[0]);
    files.Set("2", openedRun.levels[1]);
    std::vector<FrameInput> keys = InputsOf(openedRun.plans[0]);
    const std::vector<FrameInput> two = InputsOf(openedRun.plans[1]);
    keys.insert(keys.end(), two.begin(), two.end());
    session->watching = true;
    session->runKeys = ListedInput(std::move(keys));
    if (openedRun.ending == Ending::Quit) session->quitAfter = openedRun.frame;
    return Guarded([] {
        StartGame(session->state, session->platform, files);
        return 0;
    });
}

// What the run orbit_open_run read claims, in the words the page says an ending with.
EMSCRIPTEN_KEEPALIVE const char* orbit_run_claim() {
    words = EndingWords(openedRun.frame, openedLevel, openedRun.ending);
    return words.c_str();
}

}  // extern "C"
