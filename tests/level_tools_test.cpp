// The level maker's tools: check, render and the solver, whose plans are proved by
// replaying them through the game's own frames.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include "game/game.h"
#include "game/plan.h"
#include "game/progression.h"
#include "game/rules.h"
#include "levels/level_text.h"
#include "levels/memory_files.h"
#include "platform/headless.h"
#include "solver/solver.h"
#include "tools/check.h"
#include "tools/png.h"
#include "tools/render.h"
#include "tools/reports.h"
#include "tools/track.h"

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

// The sanitizers' build searches some thirty times slower: it gets fewer and smaller levels.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Levels drawn at random in the arena: `coins` coins and `obstacles` obstacles, none of
// them within 40 pixels of the start position; `guarded`, each obstacle lies within 24
// pixels of a coin, where it may wall it in. The same levels on every machine.
Level RandomLevel(uint32_t seed, int coins, int obstacles, bool guarded = false) {
    std::mt19937 random(seed);
    auto inArena = [&] {
        for (;;) {
            const int x = 10 + static_cast<int>(random() % 621);
            const int y = 10 + static_cast<int>(random() % 621);
            if ((x - 320) * (x - 320) + (y - 320) * (y - 320) <= 310 * 310) return TCoin{x, y, 0};
        }
    };
    Level level;
    for (int i = 0; i < coins; ++i) level.Objects.push_back(inArena());
    while (static_cast<int>(level.Objects.size()) < coins + obstacles) {
        TCoin o = inArena();
        if (guarded) {
            const TCoin& coin = level.Objects[random() % static_cast<uint32_t>(coins)];
            o.X = coin.X - 24 + static_cast<int>(random() % 49);
            o.Y = coin.Y - 24 + static_cast<int>(random() % 49);
        }
        o.Obstacle = 1;
        if ((o.X - 335) * (o.X - 335) + (o.Y - 320) * (o.Y - 320) > 40 * 40)
            level.Objects.push_back(o);
    }
    level.Coins = coins;
    return level;
}

// Plays the levels through the game's own loop with the plan's keys, one entry per frame.
struct Replay {
    Ending ending;
    int shown;                 // frames presented
    std::vector<int> levelAt;  // Level after each shown frame
};

// The player's centre in each frame the game shows, with the plan's keys, until the game
// ends or the plan runs out.
std::vector<Point> ShownCentres(const Level& one, const Plan& plan) {
    GameState state;
    HeadlessPlatform platform(false);
    MemoryLevelFiles files;
    files.files["1"] = EncodeLevel(one);
    files.files["2"] = EncodeLevel(Level{});
    std::vector<Point> centres;
    ListedInput keys(InputsOf(plan));
    platform.onFlip = [&](HeadlessPlatform& p) {
        centres.push_back(PlayerPosition(state.Angle, state.Radius));
        if (static_cast<size_t>(p.flips) >= plan.size())
            p.keys.KeyPressed(kKeyEsc, false);  // the plan has run out: stop there
    };
    RunGame(state, platform, files, keys);
    return centres;
}

Replay PlayInGame(const Level& one, const Level& two, const Plan& plan) {
    GameState state;
    HeadlessPlatform platform(false);
    MemoryLevelFiles files;
    files.files["1"] = EncodeLevel(one);
    files.files["2"] = EncodeLevel(two);
    Replay replay{Ending::None, 0, {}};
    ListedInput keys(InputsOf(plan));  // then no key held
    platform.onFlip = [&](HeadlessPlatform&) { replay.levelAt.push_back(state.Level); };
    replay.ending = RunGame(state, platform, files, keys);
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

// A file's bytes as dump, check, render and solve read them (a level file only), and as play
// and the level editor's Open read them (a level file or a level text).
TEST(LevelBytes, TextsAreToldFromLevelFilesWhateverTheirSize) {
    std::ifstream in(std::string(ORBIT_SOURCE_DIR) + "/levels/data/1.txt");
    const std::string commented(std::istreambuf_iterator<char>(in), {});  // decodes as a file
    const std::vector<uint8_t> packed = EncodeLevel(Text("coin 334 320\nobstacle 500 320\n"));
    const std::string file(packed.begin(), packed.end());
    // 255 coins and 254 obstacles open with the bytes of a UTF-16 mark.
    std::string marked(LevelFileSize(255, 254), '\0');
    marked[0] = '\xFF', marked[1] = '\xFE';
    const uintmax_t mib = kMostTextBytes;
    // The most a level file holds: 255 coins and 255 obstacles, all at (0, 0).
    const std::string full = "\xFF\xFF" + std::string(kLargestLevelFile - 2, '\0');
    const std::string packFirst = "reads as a level text; pack it into a level file first";
    const struct {
        const char* what;
        bool orText;  // read as play reads it
        std::string bytes;
        uintmax_t size;
        bool made;
        std::string said;  // in the errors, or else in the warnings; empty: nothing said
    } cases[] = {
        {"a commented level text", false, commented.substr(0, kLargestLevelFile), commented.size(),
         false, packFirst},
        {"a short level text", false, "coin 320 100\n", 13, false, "ends after 13 bytes"},
        {"a level file", false, file, file.size(), true, ""},
        {"a level file, then bytes", false, file + "xyz", file.size() + 3, true,
         "has 3 bytes after its last entry"},
        {"a marked level file, then bytes", false, marked + "\n", marked.size() + 1, true,
         "has 1 bytes after its last entry"},
        // Bytes after a full level file: counted where all of them were read (a pipe read
        // to its end), else more than those read (a stream cut after a byte more).
        {"a full level file, then 1000 bytes", false, full + std::string(1000, '\7'),
         full.size() + 1000, true, "f has 1000 bytes after its last entry"},
        {"a full level file, then a stream", false, full + "\7", kSizeUnknown, true,
         "f has more than 1 bytes after its last entry"},
        {"a level file, then 2 MiB", true, file + std::string(mib - file.size(), '\0'),
         file.size() + 2 * mib, true, "has 2097152 bytes after its last entry"},
        {"a level text of 2 MiB", true, "coin 320 100\n" + std::string(mib - 13, '#'), 2 * mib,
         false, "larger than 1 MiB, too large for a level text"},
        {"a commented level text, to play", true, commented, commented.size(), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Level level;
        std::string errors, warnings;
        const bool made = c.orText ? ReadLevelOrText("f", c.bytes, c.size, level, errors, warnings)
                                   : ReadLevelBytes("f", c.bytes, c.size, level, errors, warnings);
        EXPECT_EQ(made, c.made) << errors;
        if (c.made) {
            EXPECT_EQ(errors, "");
            EXPECT_GT(level.Objects.size(), 0u);
        }
        const std::string& said = c.made ? warnings : errors;
        if (c.said.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// Why solve finds no plan, in terms a level maker can act on.
TEST(Solve, NoPlanNamesTheTrueReason) {
    const struct {
        const char* text;
        std::string said, notSaid;
    } cases[] = {
        {"coin 65535 65535\n", "no orbit radius within 294 reaches coin 1 at (65535, 65535)",
         "obstacle"},
        {"coin 320 100\ncoin 65535 0\nobstacle 100 100\n", "reaches coin 2 at (65535, 0)",
         "without touching an obstacle"},
        {"coin 320 100\nobstacle 310 100\nobstacle 330 100\nobstacle 320 90\nobstacle 320 110\n",
         "no way of playing touches coin 1 at (320, 100) without touching an obstacle", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Level level = Text(c.text);
        const SolveResult r = SolveLevel(level);
        ASSERT_EQ(r.status, SolveResult::NoPlan);
        const std::string verdict = SolveVerdict("l", level, r, 0.0);
        EXPECT_NE(verdict.find(c.said), std::string::npos) << verdict;
        if (!c.notSaid.empty()) {
            EXPECT_EQ(verdict.find(c.notSaid), std::string::npos) << verdict;
        }
    }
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

    // An obstacle on every position of the first frame, with few coins or many (whose
    // search starts otherwise): no plan, and said why.
    for (int coins : {1, 12}) {
        Level blocked = RandomLevel(5, coins, 0);
        blocked.Objects.push_back({334, 321, 1});
        r = SolveLevel(blocked);
        EXPECT_EQ(r.status, SolveResult::NoPlan) << coins;
        EXPECT_TRUE(r.blockedAtStart) << coins;
    }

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

// The plain search: every radius and set of coins taken, frame by frame, merging only equal
// states, with what the player touches decided by the rules at every radius. It plays the
// level from `angle` and each of `radii` up to frame `last` (0: until the level times out),
// and calls won(frame, radius) for every way the level is won, in order of frames, for as
// long as it returns true.
template <typename Won>
void PlainSearch(const Level& level, float angle, const std::vector<int32_t>& radii, size_t last,
                 Won won) {
    const size_t sets = size_t{1} << level.Coins, rows = 2 * kMaxRadius + 1;
    std::vector<uint8_t> now(rows * sets), next(rows * sets);
    for (int32_t radius : radii) now[static_cast<size_t>(radius + kMaxRadius) * sets] = 1;
    float speed = StartOfLevel(level, angle).Speed;
    for (size_t frame = 1; (last == 0 || frame <= last) && TurnOrbit(angle, speed); ++frame) {
        std::vector<size_t> touched(rows);
        std::vector<bool> blocked(rows);
        for (int32_t r = -kMaxRadius; r <= kMaxRadius; ++r) {
            const Point p = PlayerPosition(angle, r);
            for (size_t k = 0; k < level.Objects.size(); ++k) {
                const Touch t = TouchOf(p, level.Objects[k]);
                if (t == Touch::Obstacle) blocked[static_cast<size_t>(r + kMaxRadius)] = true;
                if (t == Touch::Coin)
                    touched[static_cast<size_t>(r + kMaxRadius)] |= size_t{1} << k;
            }
        }
        std::fill(next.begin(), next.end(), 0);
        std::vector<bool> winsAt(rows);
        bool any = false;
        for (size_t i = 0; i < now.size(); ++i) {
            if (!now[i]) continue;
            const int32_t r = static_cast<int32_t>(i / sets) - kMaxRadius;
            for (FrameInput input :
                 {FrameInput{}, FrameInput{true, false}, FrameInput{false, true}}) {
                const size_t to = static_cast<size_t>(SteeredRadius(r, input) + kMaxRadius);
                if (blocked[to]) continue;
                const size_t taken = (i % sets) | touched[to];
                if (taken == sets - 1) {
                    winsAt[to] = true;
                    continue;
                }
                next[to * sets + taken] = 1;
                any = true;
            }
        }
        for (size_t row = 0; row < rows; ++row)
            if (winsAt[row] && !won(frame, static_cast<int32_t>(row) - kMaxRadius)) return;
        if (!any) return;
        now.swap(next);
    }
}

// The frame of the first win of the level, or 0 when none wins before the level times out.
size_t FewestFramesByExhaustiveSearch(const Level& level, float angle, int32_t radius) {
    size_t fewest = 0;
    PlainSearch(level, angle, {radius}, 0, [&](size_t frame, int32_t) {
        fewest = frame;
        return false;
    });
    return fewest;
}

// The same for the whole game from the game's start: every way of winning level 1, then
// level 2 from each of them (the angle of the frame level 1 was won in, the radius of the
// way). The fewest frames over both levels, or 0 when no way wins the game.
size_t FewestGameFramesByPlainSearch(const Level& one, const Level& two) {
    std::map<size_t, std::vector<int32_t>> wins;  // frame -> radii level 1 is won at
    PlainSearch(one, 0.0f, {kStartRadius}, 0, [&](size_t frame, int32_t radius) {
        wins[frame].push_back(radius);
        return true;
    });
    std::vector<float> angles{StartOfLevel(one).Angle};  // [frame]: the angle level 1 shows
    float speed = StartOfLevel(one).Speed;
    for (float a = angles[0]; TurnOrbit(a, speed);) angles.push_back(a);
    size_t fewest = 0;
    for (const auto& [frame, radii] : wins) {
        if (fewest != 0 && frame + 1 >= fewest) break;
        PlainSearch(two, angles[frame], radii, fewest == 0 ? 0 : fewest - frame - 1,
                    [&](size_t second, int32_t) {
                        fewest = frame + second;
                        return false;
                    });
    }
    return fewest;
}

// The solver's answer from (angle, radius), with the quick try and the beam given, is the
// plain search's `fewest` frames (0: no plan): a plan proven shortest, which wins in its last
// frame when followed by the game's rules.
void ExpectThePlainSearchsAnswer(const Level& level, float angle, int32_t radius, size_t quick,
                                 size_t beam, size_t fewest) {
    SolveOptions options;
    options.angle = angle;
    options.radius = radius;
    options.quickStates = quick;
    options.beamWidth = beam;
    const SolveResult r = SolveLevel(level, options);
    if (fewest == 0) {
        EXPECT_EQ(r.status, SolveResult::NoPlan);
        return;
    }
    ASSERT_EQ(r.status, SolveResult::Won);
    EXPECT_TRUE(r.proven);
    EXPECT_EQ(r.plan.size(), fewest);
    const Track t = FollowPlan(level, r.plan, angle, radius);
    EXPECT_TRUE(t.won);
    EXPECT_EQ(t.frames, r.plan.size());
}

// On small levels the solver's answers are those of the plain search: a plan of the fewest
// frames, proven so, that wins in the game in its last frame; or no plan. Also when it
// goes straight to the reach table, the beam and the bounded search that big levels need.
TEST(Solve, AgreesWithAnExhaustiveSearchOnSmallLevels) {
    int won = 0, none = 0;
    const uint32_t levels = kSanitized ? 8 : 24;
    for (uint32_t seed = 1; seed <= levels; ++seed) {
        Level level = RandomLevel(seed, 1 + static_cast<int>(seed % 3),
                                  2 + static_cast<int>(seed % 11), seed % 2 == 0);
        if (seed % 4 == 2) {  // the first coin walled in: touching it touches an obstacle
            const TCoin coin = level.Objects[0];
            for (auto [dx, dy] : {std::pair{-10, 0}, {10, 0}, {0, -10}, {0, 10}})
                level.Objects.push_back({coin.X + dx, coin.Y + dy, 1});
        }
        const float angle = seed % 4 == 0 ? 0.0f : static_cast<float>(seed * 37 % 360);
        const int32_t radius =
            seed % 4 == 0 ? kStartRadius : static_cast<int32_t>(seed * 53 % 500) - 250;
        SCOPED_TRACE(LevelToText(level) + "from angle " + std::to_string(angle) + ", radius " +
                     std::to_string(radius));
        const size_t fewest = FewestFramesByExhaustiveSearch(level, angle, radius);
        (fewest > 0 ? won : none) += 1;
        // The plain search's answer whatever the quick try and the beam are worth: a narrow
        // beam finds long plans, and the bound they give must still let every shorter one in.
        const std::pair<size_t, size_t> settings[] = {
            {1'500'000, 1024}, {0, 1024}, {0, 8}, {0, 1}, {0, 0}};
        for (const auto& [quick, beam] : settings) {
            SCOPED_TRACE("quick " + std::to_string(quick) + ", beam " + std::to_string(beam));
            ExpectThePlainSearchsAnswer(level, angle, radius, quick, beam, fewest);
        }
    }
    // Both answers occur among these levels.
    EXPECT_GE(won, static_cast<int>(levels / 2));
    EXPECT_GE(none, static_cast<int>(levels / 4));
}

// Objects that share a place are each touched there: several coins on one spot are all
// taken at once, and a coin under an obstacle cannot be taken without touching it. The
// answers are the plain search's, also with the reach table, the beam and the bounded search.
TEST(Solve, ObjectsSharingAPlaceAreTouchedTogether) {
    const char* levels[] = {
        // three coins on one spot, a fourth apart: one touch takes three
        "coin 500 320\ncoin 500 320\ncoin 200 420\ncoin 500 320\n",
        // a coin with an obstacle on it, another coin free: no plan
        "coin 400 250\ncoin 200 200\nobstacle 400 250\n",
        // two obstacles on one spot beside a coin's way, two coins on another
        "coin 330 200\ncoin 330 200\ncoin 440 440\nobstacle 360 200\nobstacle 360 200\n",
    };
    for (const char* text : levels) {
        SCOPED_TRACE(text);
        const Level level = Text(text);
        const size_t fewest = FewestFramesByExhaustiveSearch(level, 0.0f, kStartRadius);
        for (const auto& [quick, beam] : {std::pair<size_t, size_t>{500'000, 1024}, {0, 8}})
            ExpectThePlainSearchsAnswer(level, 0.0f, kStartRadius, quick, beam, fewest);
    }
}

// A level as a level maker may draw it, far past what the plain search could answer: the
// plan found wins in the game's own frames in the frame claimed, also when the search is
// stopped as soon as it has one.
TEST(Solve, BigLevelsAreAnsweredWithPlansThatWin) {
    const Level level = kSanitized ? RandomLevel(7, 20, 5) : RandomLevel(7, 40, 10);
    const SolveResult r = SolveLevel(level);
    ASSERT_EQ(r.status, SolveResult::Won);
    EXPECT_TRUE(r.proven);
    Replay replay = PlayInGame(level, Level{}, r.plan);
    EXPECT_EQ(replay.ending, Ending::GameComplete);
    EXPECT_EQ(replay.levelAt.at(r.plan.size() - 1), 2);
    EXPECT_EQ(replay.levelAt.at(r.plan.size() - 2), 1);

    // Stopped once a plan is found: that plan, said not proven shortest, no shorter than
    // the shortest, and winning where it says.
    std::atomic<bool> stop{false};
    SolveOptions options;
    options.quickStates = 0;
    options.stop = &stop;
    int lastFrame = 0;
    size_t calls = 0;
    options.progress = [&](const SolveProgress& p) {
        ++calls;
        if (p.bestFrames > 0) stop = true;
        lastFrame = p.frame;
    };
    const SolveResult early = SolveLevel(level, options);
    ASSERT_EQ(early.status, SolveResult::Won);
    EXPECT_FALSE(early.proven);
    EXPECT_EQ(early.limit, SolveResult::Stopped);
    EXPECT_GT(calls, 10u);
    EXPECT_GT(lastFrame, 0);
    EXPECT_GE(early.plan.size(), r.plan.size());
    replay = PlayInGame(level, Level{}, early.plan);
    EXPECT_EQ(replay.ending, Ending::GameComplete);
    EXPECT_EQ(replay.levelAt.at(early.plan.size() - 1), 2);
    EXPECT_EQ(replay.levelAt.at(early.plan.size() - 2), 1);
}

// A bound on the time, or a stop asked for before the search starts, ends it at once with
// what it knows.
TEST(Solve, LimitsEndTheSearchPlainly) {
    const Level level = RandomLevel(7, 40, 10);
    SolveOptions options;
    options.timeLimit = 0.01;
    options.quickStates = 0;
    options.beamWidth = 0;
    const auto begin = std::chrono::steady_clock::now();
    SolveResult r = SolveLevel(level, options);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 5.0);
    EXPECT_EQ(r.limit, SolveResult::Time);
    EXPECT_EQ(r.status, SolveResult::GaveUp);

    std::atomic<bool> stop{true};
    options = SolveOptions{};
    options.stop = &stop;
    r = SolveLevel(level, options);
    EXPECT_EQ(r.status, SolveResult::GaveUp);
    EXPECT_EQ(r.limit, SolveResult::Stopped);
    EXPECT_LT(r.states, 10'000u);
}

// A level of 255 coins, the most a level file holds, on a spiral out from the centre: far
// more than any search can prove, and slow to lay out.
Level MostCoins() {
    Level level;
    for (int i = 0; i < 255; ++i) {
        const double r = 40 + i, t = i * 137.5 * std::numbers::pi / 180.0;
        level.Objects.push_back({320 + static_cast<int32_t>(r * std::cos(t)),
                                 320 + static_cast<int32_t>(r * std::sin(t)), 0});
    }
    level.Coins = 255;
    return level;
}

// Whatever ends a search (the time, a stop, the memory it may hold) ends it plainly, with the
// best plan found or none, for one level and for the game, also while a level of many coins
// is still being laid out.
TEST(Solve, EveryBoundEndsTheSearch) {
    const Level big = MostCoins(), small = RandomLevel(7, 40, 10);
    std::atomic<bool> stopped{true};
    struct Case {
        const char* name;
        const Level& level;
        SolveOptions options;
        SolveResult::Limit limit;
    };
    SolveOptions time, stop, memory;
    time.timeLimit = 0.05;
    stop.stop = &stopped;
    memory.maxMemory = size_t{4} << 20;
    memory.quickStates = 0;
    const Case cases[] = {
        {"time, 255 coins", big, time, SolveResult::Time},
        {"stop, 255 coins", big, stop, SolveResult::Stopped},
        {"memory, 255 coins", big, memory, SolveResult::Memory},
        {"memory, 40 coins", small, memory, SolveResult::Memory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SolveResult r = SolveLevel(c.level, c.options);
        EXPECT_EQ(r.limit, c.limit);
        EXPECT_TRUE(r.status == SolveResult::GaveUp || (r.status == SolveResult::Won && !r.proven));
        const GameResult g = SolveGame(c.level, c.level, c.options);
        EXPECT_EQ(g.limit, c.limit);
        EXPECT_TRUE(g.status == SolveResult::GaveUp || (g.status == SolveResult::Won && !g.proven));
    }
}

// The memory bound holds the game's search to all it holds: its ways of playing, each level
// laid out, the reach tables, and the way back to the start from every frame. From this start
// the shipped game's search grows past 120 MiB before it ends.
TEST(SolveGame, TheMemoryBoundCountsAllTheSearchHolds) {
    if (kSanitized) GTEST_SKIP() << "the whole shipped game: too slow under the sanitizers";
    SolveOptions options;
    options.angle = 77.5f;
    options.radius = -40;
    options.maxMemory = size_t{100} << 20;
    const GameResult r = SolveGame(Shipped(1), Shipped(2), options);
    EXPECT_EQ(r.limit, SolveResult::Memory);
    EXPECT_TRUE(r.status == SolveResult::GaveUp || (r.status == SolveResult::Won && !r.proven));
}

// The game's plan played by the game itself: level 1 is won in the last frame of its part,
// level 2 in the last frame of the whole; and each part alone from the start the answer
// gives it, as `render --plan` plays it.
void ExpectGameWon(const Level& one, const Level& two, const GameResult& r) {
    ASSERT_EQ(r.status, SolveResult::Won);
    ASSERT_FALSE(r.plans[0].empty());
    ASSERT_FALSE(r.plans[1].empty());
    Plan plan = r.plans[0];
    plan.insert(plan.end(), r.plans[1].begin(), r.plans[1].end());
    const Replay replay = PlayInGame(one, two, plan);
    EXPECT_EQ(replay.ending, Ending::GameComplete);
    EXPECT_EQ(replay.shown, static_cast<int>(plan.size()) - 1);  // the winning frame ends it
    ASSERT_GE(replay.levelAt.size(), r.plans[0].size());
    EXPECT_EQ(replay.levelAt[r.plans[0].size() - 1], 2);
    if (r.plans[0].size() >= 2) {
        EXPECT_EQ(replay.levelAt[r.plans[0].size() - 2], 1);
    }
    for (int i = 0; i < 2; ++i) {
        const Track t = FollowPlan(i == 0 ? one : two, r.plans[i], r.angle[i], r.radius[i]);
        EXPECT_TRUE(t.won) << "level " << i + 1;
        EXPECT_EQ(t.frames, r.plans[i].size()) << "level " << i + 1;
    }
    EXPECT_EQ(r.angle[0], 0.0f);
    EXPECT_EQ(r.radius[0], kStartRadius);
}

// Narrowed as no one would run it (no quick try, a beam of 8), the search still proves the
// plain search's frame counts: the bounds its plans give let every shorter plan in.
const std::pair<size_t, size_t> kGameSettings[] = {{500'000, 1024}, {0, 8}};

// The game solved with a quick try of `quick` states and a beam of `beam`.
GameResult SolveGameWith(const Level& one, const Level& two, size_t quick, size_t beam) {
    SolveOptions options;
    options.quickStates = quick;
    options.beamWidth = beam;
    return SolveGame(one, two, options);
}

// The densest level a file holds, 255 coins on the start spot and 255 obstacles on one spot
// far from it, is won in its first frame; the game of two such levels in its second.
TEST(SolveGame, TheDensestLevelIsAnswered) {
    Level dense;
    for (int i = 0; i < 255; ++i) dense.Objects.push_back({334, 320, 0});
    for (int i = 0; i < 255; ++i) dense.Objects.push_back({600, 320, 1});
    dense.Coins = 255;
    const SolveResult r = SolveLevel(dense);
    ASSERT_EQ(r.status, SolveResult::Won);
    EXPECT_TRUE(r.proven);
    EXPECT_EQ(r.plan, Plan{0});
    const GameResult g = SolveGame(dense, dense);
    ExpectGameWon(dense, dense, g);
    EXPECT_TRUE(g.proven);
    EXPECT_EQ(g.plans[0].size() + g.plans[1].size(), 2u);
}

// The game solved with each of kGameSettings gives the plain search's answer: `fewest`
// frames, proven, in a plan the game plays to the end; or, when `fewest` is 0, no plan.
// With `gaveUp`, a search that a bound ended with no plan is counted there, not failed.
void ExpectThePlainSearchsAnswer(const Level& one, const Level& two, size_t fewest,
                                 int* gaveUp = nullptr) {
    for (const auto& [quick, beam] : kGameSettings) {
        SCOPED_TRACE("quick " + std::to_string(quick) + ", beam " + std::to_string(beam));
        const GameResult r = SolveGameWith(one, two, quick, beam);
        if (gaveUp && r.status == SolveResult::GaveUp && r.limit != SolveResult::None) {
            ++*gaveUp;
            continue;
        }
        if (fewest == 0) {
            EXPECT_EQ(r.status, SolveResult::NoPlan);
            continue;
        }
        ASSERT_EQ(r.status, SolveResult::Won);
        EXPECT_TRUE(r.proven);
        EXPECT_EQ(r.plans[0].size() + r.plans[1].size(), fewest);
        ExpectGameWon(one, two, r);
    }
}

// On small pairs of levels the game's answer is the plain search's: the fewest frames over
// both levels, proven, in a plan the game plays to the end; or no plan.
TEST(SolveGame, TheFewestFramesOfThePlainSearch) {
    const uint32_t pairs = kSanitized ? 3 : 10;
    int won = 0;
    for (uint32_t seed = 1; seed <= pairs + 1; ++seed) {
        // Seed 2 draws a pair with no plan, which the plain search takes 18 s to show, trying
        // level 2 after each of the hundreds of ways level 1 is won: NoPlanSaysWhy has pairs
        // with no plan that it can show quickly.
        if (seed == 2) continue;
        const Level one = RandomLevel(seed, 1 + static_cast<int>(seed % 2), 2);
        const Level two = RandomLevel(seed + 100, 1 + static_cast<int>(seed % 3), 3, seed % 2 == 0);
        SCOPED_TRACE(LevelToText(one) + "then\n" + LevelToText(two));
        const size_t fewest = FewestGameFramesByPlainSearch(one, two);
        won += fewest > 0;
        ExpectThePlainSearchsAnswer(one, two, fewest);
    }
    EXPECT_GE(won, static_cast<int>(pairs / 2));
}

// Level 2's ways of playing are dropped when some coin, or some pair of coins, they still
// lack cannot be taken before the bound. Pairs built to catch a bound that drops too much:
// two coins on one spot (a pair taken in one frame), coins on either side of the centre (one
// taken on the way in, the other through the centre), a coin each way out that can be
// reached alone but not both, and coins walled in but for one way. Each is the plain
// search's answer, with the default settings and the narrowed ones.
TEST(SolveGame, ThePairBoundKeepsEveryWinningWay) {
    struct Case {
        const char* name;
        const char* one;
        const char* two;
    };
    const Case cases[] = {
        {"two coins on one spot", "coin 334 320\n", "coin 420 330\ncoin 420 330\ncoin 250 380\n"},
        {"either side of the centre", "coin 400 320\n", "coin 370 320\ncoin 270 320\n"},
        {"one out, one in", "coin 334 320\n", "coin 560 320\ncoin 200 320\ncoin 330 200\n"},
        {"walled in but for one way", "coin 360 320\n",
         "coin 440 320\ncoin 320 470\nobstacle 440 300\nobstacle 440 345\nobstacle 300 470\n"},
        {"stacked and apart after a far level 1", "coin 520 320\n",
         "coin 330 330\ncoin 330 330\ncoin 120 300\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Level one = Text(c.one), two = Text(c.two);
        const size_t fewest = FewestGameFramesByPlainSearch(one, two);
        ASSERT_GT(fewest, 0u);
        ExpectThePlainSearchsAnswer(one, two, fewest);
    }
}

// The same on many more pairs, by hand only (bench/game_stress.sh runs it, a few hundred
// pairs in some minutes): ORBIT_STRESS_PAIRS pairs (default 300) from seed ORBIT_STRESS_SEED
// (default 1), small enough for the plain search, a third of them with a coin beside level
// 1's start (level 1 won over a long span of frames), half with level 2's obstacles beside
// its coins. A search that a bound (memory, states) ends with no plan is counted, not
// failed: it says so, and is no wrong answer.
TEST(SolveGame, DISABLED_StressAgainstThePlainSearch) {
    const auto number = [](const char* name, uint32_t otherwise) {
        const char* value = std::getenv(name);
        return value ? static_cast<uint32_t>(std::stoul(value)) : otherwise;
    };
    const uint32_t pairs = number("ORBIT_STRESS_PAIRS", 300);
    const uint32_t first = number("ORBIT_STRESS_SEED", 1);
    int won = 0, none = 0, gaveUp = 0;
    for (uint32_t seed = first; seed < first + pairs; ++seed) {
        std::mt19937 random(seed);
        Level one = RandomLevel(random(), 1 + static_cast<int>(random() % 2),
                                static_cast<int>(random() % 3));
        if (seed % 3 == 0) {  // a coin beside the start: level 1 can be won almost at once
            one.Objects.insert(one.Objects.begin(),
                               TCoin{340 + static_cast<int>(random() % 30),
                                     300 + static_cast<int>(random() % 40), 0});
            ++one.Coins;
        }
        const Level two = RandomLevel(random(), 1 + static_cast<int>(random() % 3),
                                      static_cast<int>(random() % 5), random() % 2 == 0);
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + LevelToText(one) + "then\n" +
                     LevelToText(two));
        const size_t fewest = FewestGameFramesByPlainSearch(one, two);
        (fewest > 0 ? won : none) += 1;
        ExpectThePlainSearchsAnswer(one, two, fewest, &gaveUp);
    }
    std::printf("%u pairs: %d won, %d with no plan; %d searches gave up\n", pairs, won, none,
                gaveUp);
    EXPECT_GT(won, 0);
}

// Level 2 blocked where level 1's shortest plan leaves the player: a coin far off, and an
// obstacle on the player in level 2's first frame from where that plan ends.
std::string BlockedAfterShortest(const SolveResult& first) {
    float angle = first.angle, speed = kStartSpeed;
    TurnOrbit(angle, speed);
    const Point p = PlayerPosition(angle, first.radius);
    return "coin 320 60\nobstacle " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

// Level 2 as a level maker might draw it after level 1: an obstacle where level 1's own
// shortest plan leaves the player. Chained, level 1's shortest plan then level 2, there is
// no plan; the game is won by winning level 1 another way, and the answer is the plain
// search's.
TEST(SolveGame, WinsWhereLevelOnesShortestPlanLeadsNowhere) {
    struct Case {
        Level one, two;
    };
    std::vector<Case> cases = {{Text("coin 520 320\n"), Text("obstacle 512 303\n")}};
    for (uint32_t seed : {3u, 5u}) {
        Level one = RandomLevel(seed, 1, 1);
        const SolveResult first = SolveLevel(one);
        ASSERT_EQ(first.status, SolveResult::Won);
        cases.push_back({one, Text(BlockedAfterShortest(first))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelToText(c.one) + "then\n" + LevelToText(c.two));
        const SolveResult first = SolveLevel(c.one);
        SolveOptions from;
        from.angle = first.angle;
        from.radius = first.radius;
        ASSERT_EQ(SolveLevel(c.two, from).status, SolveResult::NoPlan);

        const size_t fewest = FewestGameFramesByPlainSearch(c.one, c.two);
        ASSERT_GT(fewest, 0u);
        const GameResult r = SolveGame(c.one, c.two);
        ASSERT_EQ(r.status, SolveResult::Won);
        EXPECT_TRUE(r.proven);
        EXPECT_EQ(r.plans[0].size() + r.plans[1].size(), fewest);
        ExpectGameWon(c.one, c.two, r);
    }
    // The pair a level maker tried: won in frame 190, where the chained answer was "no plan".
    EXPECT_EQ(FewestGameFramesByPlainSearch(cases[0].one, cases[0].two), 190u);
}

// Level 1 ends where and when its last coin is taken, and level 2 starts from there: a way
// of playing level 1 that holds fewer coins than another at the same frame and radius may
// still end it at places and frames the other cannot. Pairs where only such ways win the
// game: the answer is the plain search's fewest frames, proven, never "no plan".
TEST(SolveGame, EveryPlaceAndFrameLevelOneEndsIsKept) {
    // Obstacles on a ring of 16 pixels around (x, y): level 2 cannot start there.
    const auto ring = [](int x, int y) {
        std::string text;
        for (int k = 0; k < 9; ++k) {
            const double a = 2 * std::numbers::pi * k / 9;
            text += "obstacle " + std::to_string(std::lround(x + 16 * std::cos(a))) + " " +
                    std::to_string(std::lround(y + 16 * std::sin(a))) + "\n";
        }
        return text;
    };
    struct Case {
        const char* why;
        std::string one, two;
        size_t frames;  // the plain search's, to see the pair is the one meant
    };
    const Case cases[] = {
        {"level 1 won over a long span of frames, level 2 open only late in it",
         "coin 176 447\ncoin 81 251\ncoin 34 276\n",
         "obstacle 190 450\nobstacle 51 279\nobstacle 153 457\nobstacle 197 433\n"
         "obstacle 57 274\nobstacle 49 288\n",
         525},
        {"a shorter game after a longer level 1",
         "coin 449 204\ncoin 453 323\ncoin 311 343\nobstacle 529 300\n",
         "coin 289 363\nobstacle 453 299\nobstacle 452 343\nobstacle 440 381\nobstacle 416 413\n",
         346},
        {"level 1 ended at its first coin", "coin 259 196\ncoin 219 521\n",
         "coin 194 492\ncoin 231 460\ncoin 124 225\ncoin 32 179\n", 701},
        {"a coin beside the start, level 2 shut where the far coin ends level 1",
         "coin 360 320\ncoin 320 500\n", "coin 320 320\n" + ring(320, 500), 377},
        {"a coin beside the start taken last", "coin 300 330\ncoin 150 380\n",
         "coin 200 200\n" + ring(150, 380), 612},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ":\n" + c.one + "then\n" + c.two);
        const Level one = Text(c.one), two = Text(c.two);
        const size_t fewest = FewestGameFramesByPlainSearch(one, two);
        ASSERT_EQ(fewest, c.frames);
        ExpectThePlainSearchsAnswer(one, two, fewest);
    }
}

// With no plan for the game, the frames said level 1 can be won in are the first and last of
// the plain search's, also where the ways that end it late hold fewer coins on the way.
TEST(SolveGame, NoPlanSaysEveryFrameLevelOneCanBeWonIn) {
    const std::string walled =  // no way of playing touches it
        "coin 320 40\nobstacle 310 40\nobstacle 330 40\nobstacle 320 30\nobstacle 320 50\n";
    const char* ones[] = {"coin 176 447\ncoin 81 251\ncoin 34 276\n",
                          "coin 360 320\ncoin 320 500\n", "coin 300 330\ncoin 150 380\n"};
    for (const char* text : ones) {
        SCOPED_TRACE(text);
        const Level levels[2] = {Text(text), Text(walled)};
        std::pair<size_t, size_t> wins{0, 0};
        PlainSearch(levels[0], 0.0f, {kStartRadius}, 0, [&](size_t frame, int32_t) {
            if (wins.first == 0) wins.first = frame;
            wins.second = frame;
            return true;
        });
        ASSERT_GT(wins.second, wins.first);
        for (const auto& [quick, beam] : kGameSettings) {
            SCOPED_TRACE("quick " + std::to_string(quick) + ", beam " + std::to_string(beam));
            const GameResult r = SolveGameWith(levels[0], levels[1], quick, beam);
            ASSERT_EQ(r.status, SolveResult::NoPlan);
            EXPECT_TRUE(r.proven);
            EXPECT_EQ(static_cast<size_t>(r.firstWin), wins.first);
            EXPECT_EQ(static_cast<size_t>(r.lastWin), wins.second);
            EXPECT_EQ(r.secondUnreachableCoin, 0);
            const std::string names[2] = {"1", "2"};
            EXPECT_NE(GameVerdict(names, levels, r, 0.0)
                          .find("1: can be won in frames " + std::to_string(wins.first) + " to " +
                                std::to_string(wins.second) + "\n"),
                      std::string::npos);
        }
    }
}

// The states of the game's search, part by part, are the search's own: they add up to the
// whole, level 1's alone are that search's, and level 2's groups are frames in which level 1
// was won that kept some start open, in order. Every frame in which level 1 can be won (by
// the plain search) begins level 2 once, when no plan bounds the search; and a plan found
// only away from level 1's shortest has its own group among them. Pairs won, won only that
// way, with no plan, and stopped by the bound on states.
TEST(SolveGame, TheStatesAreToldPartByPart) {
    const std::string walled =  // no way of playing touches it
        "coin 320 40\nobstacle 310 40\nobstacle 330 40\nobstacle 320 30\nobstacle 320 50\n";
    // Level 2 blocked where level 1's shortest plan ends: the game is won some other way.
    const std::string away = "coin 520 320\n";
    const SolveResult first = SolveLevel(Text(away));
    ASSERT_EQ(first.status, SolveResult::Won);
    struct Case {
        const char* name;
        std::string one, two;
        size_t maxStates;
        SolveResult::Status status;
        bool onlyAway = false;  // level 2 cannot be won from where level 1's shortest ends
    };
    const Case cases[] = {
        {"walled in but for one way", "coin 360 320\n",
         "coin 440 320\ncoin 320 470\nobstacle 440 300\nobstacle 440 345\nobstacle 300 470\n",
         40'000'000, SolveResult::Won},
        {"level 2 begun where single coins, not pairs, can still be taken in time",
         "coin 520 320\n", "coin 330 330\ncoin 330 330\ncoin 120 300\n", 40'000'000,
         SolveResult::Won},
        {"won only away from level 1's shortest plan", away, BlockedAfterShortest(first),
         40'000'000, SolveResult::Won, true},
        {"no plan, level 1 won in many frames", "coin 320 200\n", walled, 40'000'000,
         SolveResult::NoPlan},
        {"stopped by the bound on states", "coin 360 320\ncoin 320 500\n",
         "coin 440 320\ncoin 320 470\n", 100'000, SolveResult::Won},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Level one = Text(c.one), two = Text(c.two);
        SolveOptions options;
        options.maxStates = c.maxStates;
        const GameResult r = SolveGame(one, two, options);
        ASSERT_EQ(r.status, c.status);
        EXPECT_EQ(r.aloneStates[0], r.first.states);
        size_t sum = r.aloneStates[0] + r.aloneStates[1] + r.gameLevelOneStates;
        int previous = 0;
        for (const GameResult::Group& g : r.gameLevelTwoStates) {
            EXPECT_GT(g.entered, previous);
            EXPECT_GE(g.entered, r.firstWin);
            EXPECT_LE(g.entered, r.lastWin);
            EXPECT_GT(g.states, 0u);
            previous = g.entered;
            sum += g.states;
        }
        EXPECT_EQ(sum, r.states);
        EXPECT_LE(r.entriesClosed, r.entries);
        if (c.maxStates < 40'000'000) {  // the bound ended the game's search
            EXPECT_FALSE(r.proven);
            EXPECT_GT(r.gameLevelOneStates, 0u);
            continue;
        }
        EXPECT_TRUE(r.proven);
        // A search that ran to its end kept a group for every frame not given up at once.
        EXPECT_EQ(r.gameLevelTwoStates.size(), static_cast<size_t>(r.entries - r.entriesClosed));
        if (c.status == SolveResult::NoPlan) {
            std::set<size_t> frames;
            PlainSearch(one, 0.0f, {kStartRadius}, 0, [&](size_t frame, int32_t) {
                frames.insert(frame);
                return true;
            });
            EXPECT_EQ(static_cast<size_t>(r.entries), frames.size());
            EXPECT_EQ(r.entriesClosed, r.entries);
        } else if (c.onlyAway) {
            // Level 2 has no plan from where level 1's shortest ends: the game's search won,
            // through the group of the frame its plan wins level 1 in.
            ASSERT_NE(r.plans[0].size(), first.plan.size());
            ASSERT_GT(r.plans[1].size(), 1u);
            const int entered = static_cast<int>(r.plans[0].size());
            EXPECT_TRUE(
                std::any_of(r.gameLevelTwoStates.begin(), r.gameLevelTwoStates.end(),
                            [&](const GameResult::Group& g) { return g.entered == entered; }));
        }
    }
}

// No plan for the game, proven, and said in the level maker's terms: level 1 cannot be won;
// or what stops level 2 after every way of winning level 1. The plain search agrees.
// Par, as `play --par` says it: proven, the best known when a bound ended the search, or why
// there is none. The game's fewest frames on the shipped levels are proven past 3,000,000
// states: a bound of 3,000,000 finds a plan it cannot prove, one of 200,000 none at all.
TEST(SolveGame, ParSaysProvenBestKnownOrWhyNone) {
    const Level near = Text("coin 334 320\n"), far = Text("coin 1000 1000\n");
    const GameResult won = SolveGame(near, near);
    ASSERT_EQ(won.status, SolveResult::Won);
    EXPECT_EQ(ParReport(won), "par " + std::to_string(won.plans[0].size() + won.plans[1].size()));
    EXPECT_EQ(ParReport(SolveGame(far, near)), "no par: level 1 cannot be won");
    EXPECT_EQ(ParReport(SolveGame(near, far)), "no par: no way of playing wins both levels");
    if (kSanitized) GTEST_SKIP() << "the whole shipped game: too slow under the sanitizers";
    SolveOptions bounded;
    bounded.maxStates = 3'000'000;
    const GameResult best = SolveGame(Shipped(1), Shipped(2), bounded);
    ASSERT_EQ(best.status, SolveResult::Won);
    ASSERT_FALSE(best.proven);
    EXPECT_EQ(ParReport(best),
              "best known " + std::to_string(best.plans[0].size() + best.plans[1].size()));
    bounded.maxStates = 200'000;
    EXPECT_EQ(ParReport(SolveGame(Shipped(1), Shipped(2), bounded)),
              "no par: the search gave up, the bound on states was reached, before it found a "
              "way through both levels");
}

TEST(SolveGame, NoPlanSaysWhy) {
    // Level 1 with a coin on the start position is won in the first frame whatever the keys,
    // at radius 14, 15 or 16; level 2's first frame then shows the player at angle 4.
    const Point first = PlayerPosition(4.0f, kStartRadius);
    const std::string onTheStart =
        "obstacle " + std::to_string(first.x) + " " + std::to_string(first.y) + "\n";
    // The first and last frames in which the plain search wins level 1 of a case below.
    std::pair<size_t, size_t> walledWins{0, 0};
    PlainSearch(Text("coin 320 200\n"), 0.0f, {kStartRadius}, 0, [&](size_t frame, int32_t) {
        if (walledWins.first == 0) walledWins.first = frame;
        walledWins.second = frame;
        return true;
    });
    struct Case {
        const char* one;
        std::string two;
        std::vector<std::string> said;  // lines of the verdict, whole, but the last
    };
    const Case cases[] = {
        {"coin 1000 1000\n",
         "coin 320 100\n",
         {"1: no plan: no orbit radius within 294 reaches coin 1 at (1000, 1000) (",
          "the game: no plan: 1 cannot be won"}},
        {"coin 334 320\n",
         "coin 320 100\n" + onTheStart,
         {"1: can be won only in frame 1",
          "2: no plan after any way of winning 1: the player touches an obstacle in the first "
          "frame, whatever the keys"}},
        {"coin 334 320\n",
         "coin 320 100\nobstacle 310 100\nobstacle 330 100\nobstacle 320 90\nobstacle 320 110\n",
         {"1: can be won only in frame 1",
          "2: no plan after any way of winning 1: no way of playing touches coin 1 at (320, 100) "
          "without touching an obstacle before the level times out"}},
        // Level 1 won in many frames, each a start of level 2 of its own: the range said is
        // the plain search's (frames 134 to 1546).
        {"coin 320 200\n",
         "coin 320 40\nobstacle 310 40\nobstacle 330 40\nobstacle 320 30\nobstacle 320 50\n",
         {"1: can be won in frames " + std::to_string(walledWins.first) + " to " +
              std::to_string(walledWins.second),
          "2: no plan after any way of winning 1: no way of playing touches coin 1 at (320, 40) "
          "without touching an obstacle before the level times out"}},
        {"coin 520 320\n",
         "coin 1000 1000\n",
         {"1: won in frame 185",
          "2: no plan after any way of winning 1: no orbit radius within 294 reaches coin 1 at "
          "(1000, 1000)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.one) + "then\n" + c.two);
        const Level levels[2] = {Text(c.one), Text(c.two)};
        if (levels[0].Coins == 1 && levels[0].Objects[0].X == 334) {  // few ways to search
            EXPECT_EQ(FewestGameFramesByPlainSearch(levels[0], levels[1]), 0u);
        }
        const GameResult r = SolveGame(levels[0], levels[1]);
        EXPECT_EQ(r.status, SolveResult::NoPlan);
        EXPECT_TRUE(r.proven);
        EXPECT_EQ(SolveStatus(r.status), 3);
        const std::string names[2] = {"1", "2"};
        const std::string verdict = GameVerdict(names, levels, r, 0.0);
        size_t at = 0;
        for (const std::string& line : c.said) {
            EXPECT_EQ(verdict.compare(at, line.size(), line), 0) << verdict;
            at = verdict.find('\n', at) + 1;
        }
        const std::string rest = verdict.substr(at);
        if (c.said.back().rfind("the game", 0) == 0)
            EXPECT_EQ(rest, "") << verdict;
        else
            EXPECT_EQ(rest.rfind("the game: no plan (", 0), 0u) << verdict;
    }
}

std::pair<int, int> Xy(Point p) {
    return {p.x, p.y};
}
std::vector<std::pair<int, int>> Xy(const std::vector<Point>& points) {
    std::vector<std::pair<int, int>> out;
    for (const Point& p : points) out.push_back(Xy(p));
    return out;
}

TEST(Track, FollowsThePlanAsTheGameWouldAndSaysHowTheLevelEnds) {
    struct Case {
        const char* text;
        Plan plan;
        Ending ending;
        bool won;
        size_t frames, taken;
    };
    const Plan still(40, 0), longWait(2100, 0);
    const Case cases[] = {
        // A coin on the start position: won in the first frame.
        {"coin 334 320\n", {0, 0, 0}, Ending::None, true, 1, 1},
        // An obstacle on the start position: touched in the first frame.
        {"coin 320 100\nobstacle 334 320\n", {0, 0}, Ending::Obstacle, false, 1, 0},
        // The plan runs out first.
        {"coin 1000 1000\n", still, Ending::None, false, 40, 0},
        // The speed runs out in frame 2000; that frame shows nothing.
        {"coin 1000 1000\n", longWait, Ending::SpeedOut, false, 2000, 0},
        // A level without coins is won in its first frame.
        {"obstacle 100 100\n", still, Ending::None, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Track t = FollowPlan(Text(c.text), c.plan, 0.0f, kStartRadius);
        EXPECT_EQ(t.ending, c.ending);
        EXPECT_EQ(t.won, c.won);
        EXPECT_EQ(t.frames, c.frames);
        EXPECT_EQ(t.taken.size(), c.taken);
        EXPECT_EQ(t.centres.size(), c.ending == Ending::SpeedOut ? c.frames - 1 : c.frames);
    }

    // The solver's plan for the first shipped level: the centres are those the game shows,
    // every coin is taken once, in the frames the game takes them, and the level is won.
    const Level one = Shipped(1);
    const SolveResult r = SolveLevel(one);
    ASSERT_EQ(r.status, SolveResult::Won);
    const Track t = FollowPlan(one, r.plan, 0.0f, kStartRadius);
    EXPECT_TRUE(t.won);
    EXPECT_EQ(t.frames, r.plan.size());
    EXPECT_EQ(Xy(t.centres), Xy(ShownCentres(one, r.plan)));
    ASSERT_EQ(t.taken.size(), static_cast<size_t>(one.Coins));
    for (const Track::Take& take : t.taken) {
        EXPECT_EQ(Xy(take.at), Xy(t.centres[take.frame - 1]));
        EXPECT_TRUE(InContact(take.at, take.coin.X, take.coin.Y));
        EXPECT_EQ(take.coin.Obstacle, 0);
    }
    EXPECT_EQ(t.taken.back().frame, r.plan.size());
    // From another start, the same plan goes elsewhere: the start is honoured.
    EXPECT_NE(Xy(FollowPlan(one, r.plan, 90.0f, -40).centres), Xy(t.centres));

    // The nearest pass at each obstacle is a distance the track really reaches.
    ASSERT_EQ(t.nearest.size(), one.Objects.size() - static_cast<size_t>(one.Coins));
    for (const Track::Nearest& n : t.nearest) {
        const Point at = t.centres[n.frame - 1];
        EXPECT_DOUBLE_EQ(n.distance, std::hypot(at.x - n.obstacle.X, at.y - n.obstacle.Y));
        for (const Point& p : t.centres)
            EXPECT_GE(std::hypot(p.x - n.obstacle.X, p.y - n.obstacle.Y), n.distance);
        EXPECT_GE(n.distance, kContactDistance);
    }
}

// Decodes a PNG into rows of (r, g, b).
std::vector<uint8_t> DecodeRgb(const std::string& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

TEST(Track, PictureShowsThePathTheTakesAndTheEnd) {
    const Level one = Shipped(1);
    const SolveResult r = SolveLevel(one);
    ASSERT_EQ(r.status, SolveResult::Won);
    const Track t = FollowPlan(one, r.plan, 0.0f, kStartRadius);
    Canvas canvas(640, 640), plain(640, 640);
    RenderTrack(t, one, canvas);
    RenderLevel(one, plain);
    const std::vector<uint8_t> rgb = DecodeRgb(EncodePng(canvas));
    ASSERT_EQ(rgb.size(), 640u * 640u * 3u);
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(size_t(y) * 640 + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    auto same = [](Rgb a, Rgb b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    const size_t n = t.centres.size();
    std::vector<Rgb> trackColours;
    for (size_t f = 1; f <= n; ++f) trackColours.push_back(TrackColour(f, n));
    auto onTrack = [&](Rgb c) {
        return std::any_of(trackColours.begin(), trackColours.end(),
                           [&](Rgb k) { return same(k, c); });
    };
    // Near a ring (a take or the end), the ring may cover the path.
    std::vector<Point> rings{t.centres.front(), t.centres.back()};
    for (const Track::Take& take : t.taken) rings.push_back(take.at);
    auto nearRing = [&](Point p) {
        return std::any_of(rings.begin(), rings.end(), [&](Point q) {
            const double d = std::hypot(p.x - q.x, p.y - q.y);
            return d > 12 && d < 21;
        });
    };
    size_t checked = 0;
    for (const Point& p : t.centres) {
        if (nearRing(p)) continue;
        EXPECT_TRUE(onTrack(at(p.x, p.y))) << "(" << p.x << ", " << p.y << ")";
        ++checked;
    }
    EXPECT_GT(checked, n / 2);
    // Time runs from cyan to magenta: a frame's centre has its frame's colour, or the next
    // frame's, whose step starts there.
    auto frameColour = [&](size_t frame) {
        const Point p = t.centres[frame - 1];
        const Rgb c = at(p.x, p.y);
        return same(c, TrackColour(frame, n)) || same(c, TrackColour(frame + 1, n));
    };
    const Point early = t.centres[20], late = t.centres[n - 20];
    EXPECT_TRUE(frameColour(21));
    EXPECT_TRUE(frameColour(n - 19));
    EXPECT_LT(at(early.x, early.y).red, 60);
    EXPECT_GT(at(late.x, late.y).red, 200);
    // The level ends in a win: a green ring of the player's disc around the last centre.
    const Point end = t.centres.back();
    EXPECT_TRUE(same(at(end.x + kPlayerSize / 2, end.y), Rgb{0, 220, 0}));
    EXPECT_TRUE(same(at(end.x, end.y - kPlayerSize / 2), Rgb{0, 220, 0}));
    // A take: a white ring around where the player stood.
    const Point take = t.taken[3].at;
    EXPECT_TRUE(same(at(take.x - kPlayerSize / 2, take.y), Rgb{255, 255, 255}));
    // Away from the track and the objects' rings, the level's picture is untouched.
    for (const TCoin& o : one.Objects) {
        if (o.Obstacle == 1) {
            EXPECT_EQ(canvas.At(o.X, o.Y), plain.At(o.X, o.Y));
        }
    }
    EXPECT_EQ(canvas.At(320, 600), plain.At(320, 600));
    EXPECT_EQ(canvas.At(600, 100), plain.At(600, 100));

    // An obstacle touched: a red ring where it ended.
    const Level guarded = Text("coin 320 100\nobstacle 334 320\n");
    const Track hit = FollowPlan(guarded, Plan{0}, 0.0f, kStartRadius);
    Canvas picture(640, 640);
    RenderTrack(hit, guarded, picture);
    const Point h = hit.centres.back();
    EXPECT_EQ(picture.At(h.x, h.y + kPlayerSize / 2), picture.Colour(255, 0, 0));
    EXPECT_EQ(picture.At(h.x, h.y), picture.Colour(0, 230, 255));  // the one frame's colour
}

TEST(Plan, TextRoundTripsAndRejectsNonsense) {
    const Plan plan = {1, 1, 0, -1, -1, -1, 0};
    EXPECT_EQ(PlanSummary(plan), "A\u00d72 -\u00d71 S\u00d73 -\u00d71");
    EXPECT_EQ(PlanFromText(PlanToText(plan)), plan);
    // A UTF-8 byte order mark, as some editors save it, is no part of the plan.
    EXPECT_EQ(PlanFromText("\xEF\xBB\xBF" + PlanToText(plan)), plan);
    EXPECT_EQ(PlanFromText("\xEF\xBB\xBF"
                           "A 2\n"),
              (Plan{1, 1}));
    for (const char* bad : {"A\n", "B 3\n", "A 0\n", "S 2 3\n", "- -1\n", "\xEF\xBB A 1\n"})
        EXPECT_THROW(PlanFromText(bad), std::runtime_error) << bad;
}

}  // namespace
