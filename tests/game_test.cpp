// One frame at a time, headless: the rules of play with a scripted keyboard.
#include "game/game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "levels/level_text.h"
#include "levels/memory_files.h"
#include "platform/headless.h"

namespace {

const Pixel kBlack = 0x000000, kWhite = 0xFFFFFF, kYellow = 0xFFFF00, kRed = 0xFF0000;

// The player's centre in the first frame, with no key held: Angle 2.0, Radius 15.
constexpr int kStartX = 334, kStartY = 320;
// A coin the player can never reach, so that a level does not end by itself.
const char* kFarCoin = "coin 1000 1000\n";

std::vector<uint8_t> Level(const std::string& text) {
    return EncodeLevel(ParseLevelText(text));
}

std::string At(int x, int y, const char* kind = "coin") {
    std::ostringstream line;
    line << kind << ' ' << x << ' ' << y << '\n';
    return line.str();
}

struct Game {
    GameState state;
    HeadlessPlatform platform;
    MemoryLevelFiles files;
    HeldInput keys;

    explicit Game(const std::string& level1, const std::string& level2 = kFarCoin) {
        files.files["1"] = Level(level1);
        files.files["2"] = Level(level2);
        StartGame(state, platform, files);
    }
    // One frame with A and S held or not; shown and cleared as the game loop does.
    Ending Frame(bool a = false, bool s = false) {
        keys.keys = {a, s};
        const Ending e = StepFrame(state, platform, files, keys);
        if (e == Ending::None) {
            platform.Flip();
            platform.Cls();
        }
        return e;
    }
    Point Player() const { return PlayerPosition(state.Angle, state.Radius); }
};

TEST(Frame, FirstFrameDrawsArenaPlayerAndObjects) {
    Game g(At(kStartX, 200) + At(200, 320, "obstacle"));
    g.platform.keepShown = true;
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_EQ(g.state.Angle, 2.0f);
    EXPECT_EQ(g.state.Radius, 15);
    EXPECT_EQ(g.Player().x, kStartX);
    EXPECT_EQ(g.Player().y, kStartY);
    auto shown = [&](int x, int y) { return g.platform.shown[y * 640 + x]; };
    // Nothing was cleared before the first frame: the corners keep the new window's black.
    EXPECT_EQ(shown(0, 0), kBlack);
    EXPECT_EQ(shown(kStartX, kStartY), kWhite);
    EXPECT_EQ(shown(kStartX + 15, kStartY), kWhite);
    EXPECT_EQ(shown(kStartX + 16, kStartY), kBlack);
    EXPECT_EQ(shown(kStartX, 200), kYellow);
    EXPECT_EQ(shown(191, 311), kRed);  // a square: its corners are filled
    // From the second frame on the background is white.
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_EQ(shown(0, 0), kWhite);
    EXPECT_EQ(shown(250, 250), kBlack);
}

TEST(Frame, DrawsInTheOrderOfTheRules) {
    Game g(At(100, 320) + At(500, 320, "obstacle") + kFarCoin);
    g.platform.record = true;
    ASSERT_EQ(g.Frame(), Ending::None);
    using C = HeadlessPlatform::Call;
    const std::vector<C> want = {
        {C::SetColor, 0, 0, 0},
        {C::Oval, 10, 10, 620, 620},
        {C::SetColor, 255, 255, 255},
        {C::Oval, 334 - 16, 320 - 16, 32, 32},
        {C::SetColor, 255, 255, 0},
        {C::Oval, 90, 310, 20, 20},
        {C::SetColor, 255, 255, 0},
        {C::Oval, 990, 990, 20, 20},
        {C::SetColor, 255, 0, 0},
        {C::Rect, 490, 310, 20, 20},
        {C::Flip},
        {C::Cls},
    };
    ASSERT_EQ(g.platform.calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const C& c = g.platform.calls[i];
        EXPECT_EQ(c.kind, want[i].kind);
        EXPECT_EQ(std::vector<float>({c.a, c.b, c.c, c.d}),
                  std::vector<float>({want[i].a, want[i].b, want[i].c, want[i].d}));
    }
}

TEST(Steering, KeysChangeTheRadiusWithinItsBound) {
    struct Case {
        const char* name;
        bool a, s;
        int frames;
        int radius;
    };
    const Case cases[] = {
        {"A grows it", true, false, 10, 25},
        {"S shrinks it", false, true, 10, 5},
        {"A and S together leave it", true, true, 10, 15},
        {"A stops at 294", true, false, 400, 294},
        {"S stops at -294", false, true, 400, -294},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(kFarCoin);
        for (int i = 0; i < c.frames; ++i) ASSERT_EQ(g.Frame(c.a, c.s), Ending::None);
        EXPECT_EQ(g.state.Radius, c.radius);
    }
}

TEST(Steering, HoldingSCarriesThePlayerThroughTheCentre) {
    Game g(kFarCoin);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(g.Frame(false, true), Ending::None);
    EXPECT_EQ(g.state.Radius, 0);
    EXPECT_EQ(g.Player().x, 320);
    EXPECT_EQ(g.Player().y, 320);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(g.Frame(false, true), Ending::None);
    // Radius -30: the player sits opposite the direction of its angle.
    const double a = g.state.Angle * std::numbers::pi / 180.0;
    const double along = (g.Player().x - 320) * std::cos(a) + (g.Player().y - 320) * std::sin(a);
    EXPECT_NEAR(along, -30.0, 1.5);
}

TEST(Contact, TouchesWithinTheContactDistance) {
    struct Case {
        int dx, dy;
        bool touches;
    };
    const Case cases[] = {
        {25, 0, true},   {26, 0, false}, {0, -25, true},
        {-26, 0, false}, {25, 5, true},  // squared distance 650
        {24, 10, false},                 // exactly 26
        {25, 7, true},    // 674: 25.96 pixels, which counts as 25 (the distance is truncated)
        {18, 18, true},   // 648: inside the circle though a square would reach further
        {20, 19, false},  // 761: a square of half-size 10 around it would still overlap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(InContact({kStartX, kStartY}, kStartX + c.dx, kStartY + c.dy), c.touches);
        {  // a coin is collected
            Game g(At(kStartX + c.dx, kStartY + c.dy) + kFarCoin);
            ASSERT_EQ(g.Frame(), Ending::None);
            EXPECT_EQ(g.state.CoinsLeft, c.touches ? 1 : 2);
        }
        {  // an obstacle ends the game, tested as a circle
            Game g(std::string(kFarCoin) + At(kStartX + c.dx, kStartY + c.dy, "obstacle"));
            EXPECT_EQ(g.Frame(), c.touches ? Ending::Obstacle : Ending::None);
        }
    }
}

TEST(Contact, CoinIsDrawnInTheFrameItIsTakenAndGoneInTheNext) {
    Game g(At(kStartX, kStartY) + kFarCoin);
    g.platform.keepShown = true;
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_EQ(g.platform.shown[kStartY * 640 + kStartX], kYellow);  // drawn over the player
    EXPECT_EQ(g.state.CoinsLeft, 1);
    ASSERT_EQ(g.state.Objects.size(), 1u);
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_NE(g.platform.shown[kStartY * 640 + kStartX], kYellow);
}

TEST(Contact, SeveralCoinsAreTakenInOneFrame) {
    Game g(At(kStartX, kStartY) + kFarCoin + At(kStartX + 10, kStartY) + At(kStartX, kStartY - 20));
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_EQ(g.state.CoinsLeft, 1);
    ASSERT_EQ(g.state.Objects.size(), 1u);
    EXPECT_EQ(g.state.Objects[0].X, 1000);
}

TEST(Contact, ObstacleInTheFrameOfTheLastCoinEndsTheGame) {
    Game g(At(kStartX, kStartY) + At(kStartX, kStartY + 5, "obstacle"));
    EXPECT_EQ(g.Frame(), Ending::Obstacle);
    EXPECT_EQ(g.state.Level, 1);
    EXPECT_EQ(g.files.opened, std::vector<std::string>{"1"});
}

TEST(Contact, ObstacleEndsTheFrameBeforeLaterEntries) {
    Game g(std::string(kFarCoin) + At(kStartX, kStartY, "obstacle") + At(100, 320, "obstacle"));
    g.platform.record = true;
    EXPECT_EQ(g.Frame(), Ending::Obstacle);
    ASSERT_FALSE(g.platform.calls.empty());
    const auto& last = g.platform.calls.back();
    EXPECT_EQ(last.kind, HeadlessPlatform::Call::Rect);
    EXPECT_EQ(last.a, kStartX - 10);  // the touched obstacle; the one at 100 never drawn
    EXPECT_EQ(g.platform.flips, 0);
}

TEST(Levels, LastCoinOfLevelOneBringsLevelTwoInTheNextFrame) {
    Game g(At(kStartX, kStartY), At(200, 320) + At(440, 320, "obstacle"));
    g.platform.keepShown = true;
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_EQ(g.state.Level, 2);
    EXPECT_EQ(g.state.Speed, 2.0f);
    EXPECT_EQ(g.state.Angle, 2.0f);
    EXPECT_EQ(g.state.Radius, 15);
    EXPECT_EQ(g.state.CoinsLeft, 1);
    auto shown = [&](int x, int y) { return g.platform.shown[y * 640 + x]; };
    EXPECT_EQ(shown(kStartX, kStartY), kYellow);  // level 1's coin, as drawn
    EXPECT_EQ(shown(200, 320), kBlack);           // level 2 not drawn yet
    ASSERT_EQ(g.Frame(), Ending::None);
    EXPECT_EQ(g.state.Angle, 4.0f);
    EXPECT_EQ(shown(200, 320), kYellow);
    EXPECT_EQ(shown(440, 320), kRed);
}

TEST(Levels, LevelWithoutCoinsIsLeftAtTheEndOfItsFirstFrame) {
    Game g(At(500, 320, "obstacle"), At(520, 320, "obstacle"));
    g.platform.record = true;
    ASSERT_EQ(g.Frame(), Ending::None);  // level 1's obstacle drawn and tested, then level 2
    EXPECT_EQ(g.state.Level, 2);
    EXPECT_EQ(g.platform.calls[5].kind, HeadlessPlatform::Call::Rect);
    EXPECT_EQ(g.platform.calls[5].a, 490);
    EXPECT_EQ(g.Frame(), Ending::GameComplete);  // and level 2 ends the game the same way
    EXPECT_EQ(g.files.opened, (std::vector<std::string>{"1", "2"}));
}

TEST(Levels, CollectingTheLastCoinOfLevelTwoEndsTheGame) {
    Game g(At(kStartX, kStartY), At(320, 340));
    ASSERT_EQ(g.Frame(), Ending::None);
    Ending e = Ending::None;
    for (int i = 0; i < 200 && e == Ending::None; ++i) e = g.Frame();
    EXPECT_EQ(e, Ending::GameComplete);
    EXPECT_EQ(g.state.Level, 2);
}

TEST(RunGame, TimesOutInFrame2000AfterShowing1999) {
    GameState state;
    HeadlessPlatform platform(false);
    MemoryLevelFiles files;
    files.files["1"] = Level(kFarCoin);
    EXPECT_EQ(RunGame(state, platform, files), Ending::SpeedOut);
    EXPECT_EQ(platform.flips, 1999);
    EXPECT_LE(state.Speed, 0.0f);
}

TEST(RunGame, EscQuitsAfterTheFrameIsShownAndCleared) {
    // Esc is pressed and released while frame 5 is shown: the press still counts.
    for (bool release : {false, true}) {
        GameState state;
        HeadlessPlatform platform;
        MemoryLevelFiles files;
        files.files["1"] = Level(kFarCoin);
        platform.record = true;
        platform.onFlip = [release](HeadlessPlatform& p) {
            if (p.flips != 5) return;
            p.keys.KeyPressed(kKeyEsc, false);
            if (release) p.keys.KeyReleased(kKeyEsc);
        };
        EXPECT_EQ(RunGame(state, platform, files), Ending::Quit);
        EXPECT_EQ(platform.flips, 5);
        EXPECT_EQ(platform.calls.back().kind, HeadlessPlatform::Call::Cls);
        EXPECT_EQ(platform.canvas().At(320, 320), kWhite);
    }
}

TEST(RunGame, WindowThatCannotOpenReadsNoLevel) {
    GameState state;
    HeadlessPlatform platform;
    platform.windowError = "Cannot open the game window: no display";
    MemoryLevelFiles files;
    EXPECT_THROW(RunGame(state, platform, files), std::runtime_error);
    EXPECT_TRUE(files.opened.empty());
}

// A headless platform that notes each key query in order ('A', 'S', 'E' for Esc): a query is
// when the window's messages are taken in.
struct QueryLog : HeadlessPlatform {
    std::string asked;
    bool KeyDown(int code) override {
        asked += Name(code);
        return HeadlessPlatform::KeyDown(code);
    }
    int KeyHits(int code) override {
        asked += Name(code);
        return HeadlessPlatform::KeyHits(code);
    }
    static char Name(int code) { return code == kKeyA ? 'A' : code == kKeyS ? 'S' : 'E'; }
};

TEST(Input, AListAsksTheKeyboardEveryFrameWhileItLastsAndAfter) {
    // The keyboard holds S throughout: the list has the say while it lasts, then the keyboard.
    QueryLog platform;
    platform.keys.KeyPressed(kKeyS, false);
    ListedInput listed({{true, false}, {false, false}});
    std::vector<FrameInput> got;
    for (int frame = 0; frame < 4; ++frame) {
        got.push_back(listed.Next(platform));
        platform.asked += '|';
    }
    EXPECT_EQ(platform.asked, "AS|AS|AS|AS|");
    EXPECT_EQ(got, (std::vector<FrameInput>{
                       {true, false}, {false, false}, {false, true}, {false, true}}));
    EXPECT_EQ(listed.asked(), 4u);
}

TEST(Input, ARecordingFilesEachFrameUnderTheLevelItWasPlayedIn) {
    // Level 1's only coin lies where the first frame stands: that frame takes it and belongs to
    // level 1, though level 2 is loaded by the time the frame is done.
    Game g(At(kStartX, kStartY));
    HeldInput keys;
    RecordingInput recording(keys, g.state);
    const FrameInput frames[] = {{false, false}, {true, false}, {false, true}};
    for (const FrameInput& input : frames) {
        keys.keys = input;
        ASSERT_EQ(StepFrame(g.state, g.platform, g.files, recording), Ending::None);
        EXPECT_EQ(g.state.Level, 2);
    }
    EXPECT_EQ(recording.ByLevel(),
              (std::vector<std::vector<FrameInput>>{{frames[0]}, {frames[1], frames[2]}}));
}

TEST(Numbers, SpeedDecaysInSinglePrecision) {
    // Two thousand frames of single-precision steps from the start, pinned to the values they
    // give: the speed in the last frame shown of a level, and the angle of the frame that
    // times out. Wider arithmetic, a fused multiply-add or a different rounding would give
    // other values.
    Game g(kFarCoin);
    for (int i = 0; i < 1999; ++i) ASSERT_EQ(g.Frame(), Ending::None) << i;
    EXPECT_EQ(double(g.state.Speed), 0.0009626393439248204);
    EXPECT_EQ(g.Frame(), Ending::SpeedOut);
    EXPECT_EQ(double(g.state.Angle), 2000.9356689453125);
}

}  // namespace
