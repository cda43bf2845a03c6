// The level maker's tools: check, render and the solver, whose plans are proved by
// replaying them through the game's own frames.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <iterator>

#include "game/game.h"
#include "levels/level_text.h"
#include "levels/memory_files.h"
#include "platform/headless.h"
#include "tools/check.h"
#include "tools/png.h"
#include "tools/render.h"
#include "tools/solver.h"

namespace {

Level Text(const std::string& text) {
    return ParseLevelText(text);
}

Level Shipped(int n) {
    std::ifstream in(std::string(ORBIT_SOURCE_DIR) + "/levels/data/" + std::to_string(n) + ".txt");
    return ParseLevelText(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Plays the levels through the game's own loop with the plan's keys, one entry per frame.
struct Replay {
    Ending ending;
    int shown;                 // frames presented
    std::vector<int> levelAt;  // Level after each shown frame
};

Replay PlayInGame(const Level& one, const Level& two, const Plan& plan) {
    GameState state;
    HeadlessPlatform platform(false);
    MemoryLevelFiles files;
    files.files["1"] = EncodeLevel(one);
    files.files["2"] = EncodeLevel(two);
    Replay replay{Ending::None, 0, {}};
    auto keysFor = [&](size_t frame) {  // frame counts from 0
        platform.SetInput(InputOf(frame < plan.size() ? plan[frame] : 0));
    };
    keysFor(0);
    platform.onFlip = [&](HeadlessPlatform& p) {
        replay.levelAt.push_back(state.Level);
        keysFor(static_cast<size_t>(p.flips));
    };
    replay.ending = RunGame(state, platform, files);
    replay.shown = platform.flips;
    return replay;
}

TEST(Check, FindsWhatALevelMakerShouldKnow) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;  // parts of the expected lines, all present
    };
    const Case cases[] = {
        {"coin 1000 1000\n",
         {"coin 1 at (1000, 1000) lies outside the arena",
          "coin 1 at (1000, 1000) can never be touched"}},
        {"coin 320 100\nobstacle 334 320\n", {"obstacle 1 at (334, 320) touches the start"}},
        {"coin 320 100\nobstacle 320 345\n",
         {"obstacle 1 at (320, 345) touches the starting ring"}},
        {"coin 320 100\nobstacle 5 5\n", {"obstacle 1 at (5, 5) lies outside the arena"}},
        {"obstacle 150 150\n", {"no coins"}},
        // Just within reach: 319 from the centre, the disc touches it at radius 294.
        {"coin 639 320\n", {"lies outside the arena"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> found = CheckLevel(Text(c.text));
        for (const std::string& w : c.warnings) EXPECT_TRUE(Contains(found, w)) << w;
        EXPECT_EQ(found.size(), c.warnings.size());
    }
    EXPECT_TRUE(CheckLevel(Shipped(1)).empty());
    EXPECT_TRUE(CheckLevel(Shipped(2)).empty());
    // 320 + 294 + 26 = 640 is out of reach; 639 just within it.
    EXPECT_TRUE(Contains(CheckLevel(Text("coin 641 320\n")), "can never be touched"));
}

TEST(Render, WritesAPngOfTheLevelInItsColours) {
    Canvas canvas(640, 640);
    RenderLevel(Text("coin 320 100\nobstacle 500 320\n"), canvas);
    const std::string png = EncodePng(canvas);
    ASSERT_FALSE(png.empty());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 640u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(size_t(y) * 640 + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(at(12, 320), (std::vector<int>{0, 0, 0}));         // the arena's rim
    EXPECT_EQ(at(320, 100), (std::vector<int>{255, 255, 0}));    // the coin
    EXPECT_EQ(at(491, 311), (std::vector<int>{255, 0, 0}));      // the obstacle's corner
    EXPECT_EQ(at(334, 320), (std::vector<int>{255, 255, 255}));  // the start position
}

TEST(Solve, HandMadeLevelsWithKnownAnswers) {
    // A coin on the start position is taken in the first frame, without a key.
    SolveResult r = SolveLevel(Text("coin 334 320\n"));
    ASSERT_EQ(r.status, SolveResult::Won);
    EXPECT_EQ(r.plan, Plan{0});
    EXPECT_EQ(r.angle, 2.0f);
    EXPECT_EQ(r.radius, 15);

    // A coin at the arena's left edge: the radius must grow to about 264, and the player
    // must meet it at an angle of 180 degrees; A is the only way in time.
    r = SolveLevel(Text("coin 30 320\n"));
    ASSERT_EQ(r.status, SolveResult::Won);
    EXPECT_EQ(std::count(r.plan.begin(), r.plan.end(), -1), 0);
    EXPECT_GE(std::count(r.plan.begin(), r.plan.end(), 1), 264 - 15 - 26);
    EXPECT_GE(r.radius, 264 - 26);

    // A coin walled in by four obstacles: touching it means touching one of them.
    r =
        SolveLevel(Text("coin 320 100\nobstacle 310 100\nobstacle 330 100\n"
                        "obstacle 320 90\nobstacle 320 110\n"));
    EXPECT_EQ(r.status, SolveResult::NoPlan);

    // A coin out of reach: the level can only time out.
    EXPECT_EQ(SolveLevel(Text("coin 1000 1000\n")).status, SolveResult::NoPlan);

    // A bound on the work is said plainly.
    SolveOptions small;
    small.maxStates = 50;
    r = SolveLevel(Text("coin 30 320\n"), small);
    EXPECT_EQ(r.status, SolveResult::GaveUp);
    EXPECT_GT(r.states, 50u);
}

TEST(Solve, PlansWinInTheGameInTheFrameTheSolverSays) {
    const char* levels[] = {"coin 30 320\n", "coin 500 500\ncoin 140 140\nobstacle 400 240\n",
                            "coin 334 320\n"};
    for (const char* text : levels) {
        SCOPED_TRACE(text);
        const SolveResult r = SolveLevel(Text(text));
        ASSERT_EQ(r.status, SolveResult::Won);
        // Level 2 is empty: it is left at the end of its first frame, which ends the game.
        const Replay replay = PlayInGame(Text(text), Level{}, r.plan);
        EXPECT_EQ(replay.ending, Ending::GameComplete);
        ASSERT_GE(replay.levelAt.size(), r.plan.size());
        EXPECT_EQ(replay.levelAt[r.plan.size() - 1], 2);  // advanced in the plan's last frame
        if (r.plan.size() > 1) {
            EXPECT_EQ(replay.levelAt[r.plan.size() - 2], 1);
        }
    }
}

// The proof that the shipped game can be won: the solver's plans for both levels, played
// by the game's own frames from the game's start, end it by collecting the last coin.
TEST(Solve, ShippedLevelsCanBeWon) {
    const Level one = Shipped(1), two = Shipped(2);
    const SolveResult first = SolveLevel(one);
    ASSERT_EQ(first.status, SolveResult::Won);
    SolveOptions from;
    from.angle = first.angle;
    from.radius = first.radius;
    const SolveResult second = SolveLevel(two, from);
    ASSERT_EQ(second.status, SolveResult::Won);
    EXPECT_LT(first.plan.size() + second.plan.size(), 2 * 1999u);

    Plan plan = first.plan;
    plan.insert(plan.end(), second.plan.begin(), second.plan.end());
    const Replay replay = PlayInGame(one, two, plan);
    EXPECT_EQ(replay.ending, Ending::GameComplete);
    EXPECT_EQ(replay.shown, static_cast<int>(plan.size()) - 1);  // the winning frame ends it
    EXPECT_EQ(replay.levelAt[first.plan.size() - 1], 2);
}

TEST(Plan, TextRoundTripsAndRejectsNonsense) {
    const Plan plan = {1, 1, 0, -1, -1, -1, 0};
    EXPECT_EQ(PlanSummary(plan), "A\u00d72 -\u00d71 S\u00d73 -\u00d71");
    EXPECT_EQ(PlanFromText(PlanToText(plan)), plan);
    for (const char* bad : {"A\n", "B 3\n", "A 0\n", "S 2 3\n", "- -1\n"})
        EXPECT_THROW(PlanFromText(bad), std::runtime_error) << bad;
}

}  // namespace
