// The SDL2 window's input layer, fed with events pushed into SDL's queue. Runs under SDL's
// dummy video driver, which the test environment asks for.
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/constants.h"
#include "platform/gamepad.h"
#include "platform/trace.h"
#include "tests/virtual_pad.h"

// What a test wants to hear of the window's stages (this build tells them).
std::function<void(const char*)> heardStage;

void TraceStage(const char* stage) {
    if (heardStage) heardStage(stage);
}

namespace {

void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The game's window, the one window SDL knows.
SDL_Window* GameWindow() {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 100 && !window; ++id) window = SDL_GetWindowFromID(id);
    return window;
}

// An event of the game's window, or of another window of the process.
void PushWindow(Uint8 event, bool ofTheGame = true) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(GameWindow()) + (ofTheGame ? 0 : 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class SdlWindow : public testing::Test {
  protected:
    void SetUp() override {
        platform = MakeSdlPlatform();
        platform->OpenWindow(640, 640);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        platform->KeyHits(kKeyEsc);
    }
    std::unique_ptr<Platform> platform;
};

TEST_F(SdlWindow, KeysAreHeldAndCountedByTheirCodes) {
    PushKey(SDL_KEYDOWN, SDLK_a);
    EXPECT_TRUE(platform->KeyDown(kKeyA));
    EXPECT_FALSE(platform->KeyDown(kKeyS));
    PushKey(SDL_KEYDOWN, SDLK_s);
    PushKey(SDL_KEYDOWN, SDLK_s, true);
    PushKey(SDL_KEYDOWN, SDLK_s, true);
    EXPECT_TRUE(platform->KeyDown(kKeyS));
    EXPECT_EQ(platform->KeyHits(kKeyS), 1);  // auto-repeat counts once
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    PushKey(SDL_KEYUP, SDLK_ESCAPE);
    EXPECT_EQ(platform->KeyHits(kKeyEsc), 1);  // released before the query: still a press
    PushKey(SDL_KEYUP, SDLK_a);
    EXPECT_FALSE(platform->KeyDown(kKeyA));
}

TEST_F(SdlWindow, FocusLossAndGainClearHeldKeysAndPresses) {
    for (Uint8 focus : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SCOPED_TRACE(int(focus));
        PushKey(SDL_KEYDOWN, SDLK_a);
        PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
        PushWindow(focus);
        EXPECT_FALSE(platform->KeyDown(kKeyA));
        EXPECT_EQ(platform->KeyHits(kKeyEsc), 0);
    }
}

TEST_F(SdlWindow, CloseRequestsChangeNothing) {
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushWindow(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(platform->KeyDown(kKeyA));
    EXPECT_EQ(platform->KeyHits(kKeyA), 1);
    EXPECT_EQ(platform->KeyHits(kKeyEsc), 0);
}

TEST_F(SdlWindow, DrawingAndTheFlipTakeInNoEvents) {
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    platform->SetColor(255, 0, 0);
    platform->DrawOval(0, 0, 10, 10);
    platform->DrawRect(0, 0, 10, 10);
    platform->Flip();
    platform->Cls();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    EXPECT_EQ(platform->KeyHits(kKeyEsc), 1);
}

// 60 frames take 20 periods of 16 ms and 40 of 17: 1000 ms, where a flat period of 16 or 17
// ms would take 960 or 1020. The deadlines are absolute, so a present that comes a little
// late shortens the next interval; a frame that misses its deadline adds time, since lost
// time is never caught up. A busy machine can make any run late: the pattern must show in
// one of eight runs of a second.
TEST(SdlPacing, FlipsFollowThe16_17_17Pattern) {
    std::ostringstream runs;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<Uint64> presented;
        heardStage = [&](const char* stage) {
            if (std::string(stage) == "present") presented.push_back(SDL_GetTicks64());
        };
        std::unique_ptr<Platform> platform = MakeSdlPlatform();
        platform->OpenWindow(640, 640);
        for (int i = 0; i < 62; ++i) platform->Flip();
        heardStage = nullptr;
        ASSERT_EQ(presented.size(), 62u);
        // From the second frame: the first comes as soon as the window is up.
        const Uint64 took = presented.back() - presented[1];
        if (took >= 999 && took <= 1005) return;
        for (size_t i = 2; i < presented.size(); ++i)
            runs << presented[i] - presented[i - 1] << ' ';
        runs << '(' << took << " ms)\n";
    }
    ADD_FAILURE() << "intervals in ms, eight runs:\n" << runs.str();
}

// SDL replaces a window's surface when the window changes size. The next frame must then be
// sent whole into the new surface, not drawn into the old one's freed memory.
TEST_F(SdlWindow, SendsTheWholeFrameToAReplacedWindowSurface) {
    SDL_Window* window = GameWindow();
    ASSERT_NE(window, nullptr);
    platform->SetColor(255, 0, 0);
    platform->DrawRect(0, 0, 640, 640);
    platform->Flip();
    SDL_SetWindowSize(window, 320, 320);
    SDL_SetWindowSize(window, 640, 640);
    platform->KeyHits(kKeyEsc);  // the window's events are taken in, as every frame does
    platform->Flip();            // nothing drawn since: only a full resend can show red
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const Uint32 red = SDL_MapRGB(surface->format, 255, 0, 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 639}, std::pair{320, 17}}) {
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        EXPECT_EQ(reinterpret_cast<const Uint32*>(row)[x], red) << x << "," << y;
    }
}

TEST_F(SdlWindow, AnotherWindowsFocusLeavesTheKeys) {
    PushKey(SDL_KEYDOWN, SDLK_a);
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST, false);
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED, false);
    EXPECT_TRUE(platform->KeyDown(kKeyA));
}

// The controllers: SDL's virtual pads, through SDL's whole controller path.
class SdlPads : public SdlWindow {
  protected:
    void SetUp() override {
        SdlWindow::SetUp();
        platform->Flip();  // the pads are opened once the first frame is shown
        ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    }
    // The pads are read once a frame, at its first held-key query: a new frame, then the
    // key, as the game asks (A first, Esc last).
    bool Held(int code) {
        platform->Flip();
        return platform->KeyDown(code);
    }
    int Hits(int code) {
        Held(kKeyA);
        return platform->KeyHits(code);
    }
    // A key's state as the game reads it: held for A and S, pressed for Esc.
    bool Reads(int code) { return code == kKeyEsc ? Hits(code) > 0 : Held(code); }
};

TEST_F(SdlWindow, PadsAreOpenedOnlyOnceTheFirstFrameIsShown) {
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    platform->KeyDown(kKeyA);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    platform->Flip();
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

TEST_F(SdlPads, EachButtonOfTheTableStandsForItsKey) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << pad.error();
    for (const PadButton& button : kPadButtons) {
        SCOPED_TRACE(std::string(button.sdlName));
        pad.Set(button.sdlName, true);
        for (int code : {kKeyA, kKeyS, kKeyEsc}) EXPECT_EQ(Reads(code), code == button.code);
        pad.Set(button.sdlName, false);
        for (int code : {kKeyA, kKeyS, kKeyEsc}) EXPECT_FALSE(Reads(code)) << code;
    }
    // Face buttons, Start and the sticks' buttons do nothing.
    for (const char* other : {"a", "b", "x", "y", "start", "guide", "leftstick", "dpleft"}) {
        pad.Set(other, true);
        for (int code : {kKeyA, kKeyS, kKeyEsc}) EXPECT_FALSE(Reads(code)) << other;
        pad.Set(other, false);
    }
}

// The pads are read at a frame's first held-key query, so that its A and S agree, and again
// at Esc's query after the frame is shown, so that Back pressed while the frame waited ends
// the game after it, as Esc pressed then does.
TEST_F(SdlPads, AreReadAtTheFramesFirstKeyQueryAndAtEscs) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << pad.error();
    EXPECT_FALSE(Held(kKeyA));
    pad.Set("dpup", true);
    pad.Set("dpdown", true);
    EXPECT_FALSE(platform->KeyDown(kKeyS));  // the same frame: the same reading
    pad.Set("back", true);
    platform->Flip();
    EXPECT_EQ(platform->KeyHits(kKeyEsc), 1);
    EXPECT_TRUE(platform->KeyDown(kKeyA));
    EXPECT_TRUE(platform->KeyDown(kKeyS));
}

TEST_F(SdlPads, TriggersCountPastHalfTheirTravel) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << pad.error();
    const std::pair<double, bool> travels[] = {
        {0.45, false}, {0.55, true}, {1.0, true}, {0.5, false}, {0.0, false}};
    for (auto [travel, held] : travels) {
        pad.Travel("lefttrigger", travel);
        EXPECT_EQ(Held(kKeyS), held) << travel;
    }
}

TEST_F(SdlPads, PadsAndKeysHoldTogether) {
    VirtualPad one, two;
    ASSERT_TRUE(one.ok() && two.ok()) << one.error() << two.error();
    one.Set("rightshoulder", true);
    two.Set("dpup", true);
    PushKey(SDL_KEYDOWN, SDLK_a);
    EXPECT_TRUE(Held(kKeyA));
    PushKey(SDL_KEYUP, SDLK_a);
    one.Set("rightshoulder", false);
    EXPECT_TRUE(Held(kKeyA));  // the second pad still holds it
    two.Set("dpup", false);
    PushKey(SDL_KEYDOWN, SDLK_a);
    EXPECT_TRUE(Held(kKeyA));  // the key alone
    PushKey(SDL_KEYUP, SDLK_a);
    EXPECT_FALSE(Held(kKeyA));
    one.Set("back", true);
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    EXPECT_EQ(Hits(kKeyEsc), 2);
}

TEST_F(SdlPads, AButtonHeldThroughAChangeOfFocusReadsReleasedUntilPressedAnew) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << pad.error();
    pad.Set("rightshoulder", true);
    EXPECT_TRUE(Held(kKeyA));
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(Held(kKeyA));
    pad.Set("leftshoulder", true);  // pressed while away
    EXPECT_FALSE(Held(kKeyS));
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(Held(kKeyA));
    EXPECT_FALSE(Held(kKeyS));
    pad.Set("rightshoulder", false);
    pad.Set("leftshoulder", false);
    EXPECT_FALSE(Held(kKeyA));
    pad.Set("rightshoulder", true);
    pad.Set("leftshoulder", true);
    EXPECT_TRUE(Held(kKeyA));
    EXPECT_TRUE(Held(kKeyS));
}

TEST_F(SdlPads, UnpluggedWhileHeldReleasesAndPluggedInMidGameSteers) {
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->ok()) << pad->error();
    pad->Set("dpdown", true);
    EXPECT_TRUE(Held(kKeyS));
    pad->Unplug();
    EXPECT_FALSE(Held(kKeyS));
    pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->ok()) << pad->error();
    pad->Set("dpdown", true);
    EXPECT_TRUE(Held(kKeyS));
}

TEST(SdlFailure, NamesTheCallWhenSdlGivesNoReason) {
    EXPECT_EQ(SdlFailure("SDL_GetWindowSurface", ""),
              "SDL_GetWindowSurface failed and gave no reason");
    EXPECT_EQ(SdlFailure("SDL_CreateWindow", nullptr),
              "SDL_CreateWindow failed and gave no reason");
    EXPECT_EQ(SdlFailure("SDL_Init", "No available video device"), "No available video device");
}

}  // namespace
