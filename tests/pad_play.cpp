// The game in its real SDL window, steered by SDL's virtual game controllers: the tests' own
// program (never shipped), run in Xvfb and, built for Windows, under Wine.
//   pad-play LEVEL1 LEVEL2 PLAN CASE [RECORDING]
// plays the two level files with the pads of CASE and prints what frame-hashes prints for a
// key plan: the fingerprint of every frame shown, then "ending NAME". Cases:
//   shoulders, triggers, dpad   PLAN's A and S held with those buttons of one pad, Back
//                               pressed with its last frame (frame-hashes presses Esc then)
//   two-pads                    each run of A or S held by one pad, then the other, the
//                               second taking hold a frame before the first lets go
//   record                      as shoulders, the keys the game read written to RECORDING as
//                               a plan
//   back-while-shown            as shoulders, but Back pressed while the plan's last frame
//                               waits to be shown, after the game has read its A and S
//   focus, unplug, plug-in,     scripts of their own (below), PLAN unused; each prints the
//   held-at-start
//                               plan of the keys it should read first, as "expect PLAN-TEXT"
//                               (runs parted by "|")
// pad-play --window is the other program whose window takes the focus in the focus case.
// Something the test itself could not do (a pad SDL would not plug in, a focus that never
// came) is told on standard error, with status 1.
#define SDL_MAIN_HANDLED  // a plain main, on Windows too
#include <SDL.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/plan.h"
#include "levels/memory_files.h"
#include "platform/drawing_platform.h"
#include "platform/sdl_platform.h"
#include "render/frame_hash.h"
#include "tests/virtual_pad.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace {

struct TestFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The game's window, the first window SDL knows.
SDL_Window* GameWindow() {
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    return nullptr;
}

// Waits (five seconds at most) until SDL says `window` has the focus (nullptr: none of this
// program's windows). The window's events stay queued for the game's next key query.
void AwaitFocus(SDL_Window* window) {
    const Uint64 until = SDL_GetTicks64() + 5000;
    while (SDL_GetKeyboardFocus() != window) {
        if (SDL_GetTicks64() > until)
            throw TestFailed(window ? "the focus never came back" : "the focus never left");
        SDL_Delay(5);
        SDL_PumpEvents();
    }
}

// Gives `window` the focus.
void Focus(SDL_Window* window) {
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);  // where the window system takes it (X11)
    AwaitFocus(window);
}

// Another program's window, which takes the focus when it opens: pad-play started again as
// "pad-play --window", until its standard input ends. The game then has no focus at all, as
// SDL sees it, not only its window.
class OtherProgram {
  public:
    explicit OtherProgram(const char* self) {
        std::string command = "\"";
        command += self;
        command += "\" --window";
        std::fflush(stdout);
        pipe_ = popen(command.c_str(), "w");
        if (!pipe_) throw TestFailed("cannot start " + command);
        AwaitFocus(nullptr);
    }
    ~OtherProgram() { Close(); }
    void Close() {
        if (pipe_) pclose(pipe_);
        pipe_ = nullptr;
    }

  private:
    FILE* pipe_ = nullptr;
};

// pad-play --window: the other program's window, focused, until standard input ends.
int HoldAWindow() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window =
        SDL_CreateWindow("orbit pad test: another program", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
    if (!window) return 1;
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    SDL_PumpEvents();
    while (std::fgetc(stdin) != EOF) {
    }
    SDL_Quit();
    return 0;
}

// The SDL window with a fingerprint of each frame as it is presented.
class Fingerprinted final : public Platform {
  public:
    explicit Fingerprinted(std::unique_ptr<Platform> window) : window_(std::move(window)) {}
    std::vector<uint64_t> hashes;

    void OpenWindow(int width, int height) override { window_->OpenWindow(width, height); }
    void SetClsColor(int r, int g, int b) override { window_->SetClsColor(r, g, b); }
    void SetColor(int r, int g, int b) override { window_->SetColor(r, g, b); }
    void DrawOval(float l, float t, float w, float h) override { window_->DrawOval(l, t, w, h); }
    void DrawRect(float l, float t, float w, float h) override { window_->DrawRect(l, t, w, h); }
    void Cls() override { window_->Cls(); }
    // Called in each frame's flip before the frame is shown, with the frame's number.
    std::function<void(size_t)> beforeShown = [](size_t) {};
    void Flip() override {
        beforeShown(hashes.size());
        window_->Flip();
        hashes.push_back(FrameHash(dynamic_cast<DrawingPlatform&>(*window_).canvas().Settled()));
    }
    bool KeyDown(int code) override { return window_->KeyDown(code); }
    int KeyHits(int code) override { return window_->KeyHits(code); }

  private:
    std::unique_ptr<Platform> window_;
};

// The live keys, with the test's pads changed first in each frame by `script` (given the
// frame's number), as a player's hands would between two frames.
class PadDriven final : public InputSource {
  public:
    explicit PadDriven(std::function<void(size_t)> script) : script_(std::move(script)) {}
    FrameInput Next(Platform& platform) override {
        if (frame_ == 0) {
            // The player's hands wait for the window to have the focus, and for the game to
            // have met it and the pads: a button the window's first focus finds held reads as
            // released until pressed anew, as a key does.
            Focus(GameWindow());
            platform.KeyDown(kKeyA);
        }
        script_(frame_++);
        return LiveInput().Next(platform);
    }

  private:
    std::function<void(size_t)> script_;
    size_t frame_ = 0;
};

std::unique_ptr<VirtualPad> PlugIn() {
    auto pad = std::make_unique<VirtualPad>();
    if (!pad->ok()) throw TestFailed("SDL plugs in no virtual pad: " + pad->error());
    return pad;
}

// Whether the frame holds A or S in a plan.
bool Holds(const std::vector<FrameInput>& plan, size_t frame, bool a) {
    return frame < plan.size() && (a ? plan[frame].a : plan[frame].s);
}

// Which pad (0 or 1) holds the frame's key in the two-pads case: the first half of each run
// is the first pad's, the second half the second's, overlapping by a frame.
std::vector<int> HandsOf(const std::vector<FrameInput>& plan, bool a, int pad) {
    std::vector<int> held(plan.size(), 0);
    for (size_t start = 0; start < plan.size();) {
        size_t end = start;
        while (end < plan.size() && Holds(plan, end, a)) ++end;
        const size_t middle = start + (end - start) / 2;
        for (size_t f = start; f < end; ++f) held[f] = pad == 0 ? f <= middle : f >= middle;
        start = end + 1;
    }
    return held;
}

int Run(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: pad-play LEVEL1 LEVEL2 PLAN CASE [RECORDING]\n");
        return 2;
    }
    MemoryLevelFiles files;
    for (int i : {1, 2}) {
        const std::string bytes = Slurp(argv[i]);
        files.files[std::to_string(i)].assign(bytes.begin(), bytes.end());
    }
    const std::string which = argv[4];
    std::vector<FrameInput> plan;
    if (std::string(argv[3]) != "-") plan = InputsOf(PlanFromText(Slurp(argv[3])));

    // The game opens SDL's controllers once its first frame is shown, and meets the pads
    // there then in its second. To play key plans that hold a key from the first frame, the
    // pads plugged in before the game are opened here first: the game then meets them in its
    // first key query. Ctrl-C keeps its effect, as in the game.
    // In the held-at-start case only SDL's joysticks are started, so that the game's own
    // opening of the controllers, after its first frame, is where it meets the pad, as it
    // meets a real one there before the game.
    const bool heldAtStart = which == "held-at-start";
    const bool padsFirst = which != "plug-in" && !heldAtStart;
    Fingerprinted window(MakeSdlPlatform());  // opened by the game; closed after the pads
    std::vector<std::unique_ptr<VirtualPad>> pads;
    if (padsFirst || heldAtStart) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(heldAtStart ? SDL_INIT_JOYSTICK : SDL_INIT_GAMECONTROLLER) != 0)
            throw TestFailed(std::string("no game controllers: ") + SDL_GetError());
        pads.push_back(PlugIn());
        if (padsFirst) pads.push_back(PlugIn());
    }
    std::unique_ptr<OtherProgram> other;  // the window that takes the focus away

    std::function<void(size_t)> script;
    auto planned = [&](const char* forA, const char* forS) {
        return [&, forA, forS](size_t f) {
            pads[0]->Set(forA, Holds(plan, f, true));
            pads[0]->Set(forS, Holds(plan, f, false));
            pads[0]->Set("back", f + 1 == plan.size());
        };
    };
    if (which == "shoulders" || which == "record") {
        script = planned("rightshoulder", "leftshoulder");
    } else if (which == "back-while-shown") {
        script = [&](size_t f) {
            pads[0]->Set("rightshoulder", Holds(plan, f, true));
            pads[0]->Set("leftshoulder", Holds(plan, f, false));
        };
        window.beforeShown = [&](size_t f) {
            if (f + 1 == plan.size()) pads[0]->Set("back", true);
        };
    } else if (which == "triggers") {
        script = planned("righttrigger", "lefttrigger");
    } else if (which == "dpad") {
        script = planned("dpup", "dpdown");
    } else if (which == "two-pads") {
        const std::vector<int> a0 = HandsOf(plan, true, 0), a1 = HandsOf(plan, true, 1),
                               s0 = HandsOf(plan, false, 0), s1 = HandsOf(plan, false, 1);
        script = [&, a0, a1, s0, s1](size_t f) {
            const bool in = f < plan.size();
            pads[0]->Set("rightshoulder", in && a0[f]);
            pads[1]->Set("dpup", in && a1[f]);
            pads[0]->Set("lefttrigger", in && s0[f]);
            pads[1]->Set("leftshoulder", in && s1[f]);
            pads[1]->Set("back", f + 1 == plan.size());
        };
    } else if (which == "focus") {
        // A held from the start; the focus leaves at 20; S pressed while away at 25; the
        // focus back at 30, both still held: they read released; both let go at 40, A
        // pressed anew at 45, Back at 59.
        std::printf("expect A 20|- 25|A 15\n");
        script = [&](size_t f) {
            if (f == 0) pads[0]->Set("rightshoulder", true);
            if (f == 20) other = std::make_unique<OtherProgram>(argv[0]);
            if (f == 25) pads[0]->Set("leftshoulder", true);
            if (f == 30) {
                other->Close();
                Focus(GameWindow());
            }
            if (f == 40) {
                pads[0]->Set("rightshoulder", false);
                pads[0]->Set("leftshoulder", false);
            }
            if (f == 45) pads[0]->Set("rightshoulder", true);
            if (f == 59) pads[0]->Set("back", true);
        };
    } else if (which == "unplug") {
        // The first pad holds A and is unplugged at 30 while held; the second pad's S, held
        // from 35 to 40, and its Back at 49 still count.
        std::printf("expect A 30|- 5|S 5|- 10\n");
        script = [&](size_t f) {
            if (f == 0) pads[0]->Set("righttrigger", true);
            pads[1]->Set("leftshoulder", f >= 35 && f < 40);
            if (f == 30) pads[0]->Unplug();
            if (f == 49) pads[1]->Set("back", true);
        };
    } else if (which == "plug-in") {
        // No pad at the start: the game opens its pads only once the first frame is shown. A
        // pad plugged in at 40 holds S at once, and quits with Back at 69.
        std::printf("expect - 40|S 30\n");
        script = [&](size_t f) {
            const bool open = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
            if (f == 0 && open) throw TestFailed("the pads were opened before the first frame");
            if (f == 1 && !open) throw TestFailed("the pads were not opened after it");
            if (f == 40) {
                pads.push_back(PlugIn());
                pads[0]->Set("dpdown", true);
            }
            if (f == 69) pads[0]->Set("back", true);
        };
    } else if (heldAtStart) {
        // The pad rests on both shoulders before the game starts: both read released. The
        // right let go at 20 and pressed anew at 30 holds A until 45; the left stays down all
        // game and never steers; Back at 59.
        pads[0]->Set("rightshoulder", true);
        pads[0]->Set("leftshoulder", true);
        // SDL takes a virtual pad's buttons in at its next reading: read it now, so that the
        // game finds them down when it opens the pad, as it finds a real pad's.
        SDL_JoystickUpdate();
        std::printf("expect - 30|A 15|- 15\n");
        script = [&](size_t f) {
            if (f == 0 && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
                throw TestFailed("the pads were opened before the first frame");
            if (f == 20) pads[0]->Set("rightshoulder", false);
            if (f == 30) pads[0]->Set("rightshoulder", true);
            if (f == 45) pads[0]->Set("rightshoulder", false);
            if (f == 59) pads[0]->Set("back", true);
        };
    } else {
        std::fprintf(stderr, "pad-play: no case \"%s\"\n", which.c_str());
        return 2;
    }

    PadDriven driven(script);
    GameState state;
    RecordingInput recording(driven, state);
    const Ending ending = RunGame(state, window, files, recording);
    for (uint64_t h : window.hashes) std::printf("%016" PRIx64 "\n", h);
    std::printf("ending %s\n", EndingName(ending));
    if (which == "record") {
        std::vector<FrameInput> played;
        for (const std::vector<FrameInput>& level : recording.ByLevel())
            played.insert(played.end(), level.begin(), level.end());
        std::ofstream(argv[5], std::ios::binary) << PlanToText(PlanOf(played));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--window") return HoldAWindow();
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pad-play: %s\n", e.what());
        return 1;
    }
}
