// Runs (game/run.h): their links written in one spelling and read strictly, and their keys
// replayed against the game's own loop on a platform of its own, on tiny levels and on the
// shipped game with the solver's plan.
#include "game/run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game.h"
#include "levels/level_text.h"
#include "levels/memory_files.h"
#include "platform/headless.h"
#include "solver/solver.h"

namespace {

// The sanitizers' build searches some thirty times slower: the whole shipped game is left out.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<uint8_t> Bytes(const std::string& text) {
    return EncodeLevel(ParseLevelText(text));
}

// Tiny levels: won in the first frame whatever the keys (a coin on the start position);
// never won, so it ends when the speed runs out or the keys do; an obstacle the player's
// orbit meets some frames in.
const std::vector<uint8_t> kNear = Bytes("coin 334 320\n");
const std::vector<uint8_t> kFar = Bytes("coin 1000 1000\n");
const std::vector<uint8_t> kHit = Bytes("coin 1000 1000\nobstacle 305 320\n");

Plan Frames(size_t n, int8_t step = 0) {
    return Plan(n, step);
}

// The game as it is played: its loop on the headless platform with its keyboard, the keys
// given frame by frame and Esc pressed once the last of them was shown. How it ended and the
// frame, counted as `orbit-level play` counts them.
struct GameEnd {
    Ending ending;
    size_t frame;
    int level;
};
GameEnd PlayedGame(const std::vector<uint8_t>& one, const std::vector<uint8_t>& two,
                   const Plan& keys) {
    MemoryLevelFiles files;
    files.Set("1", one);
    files.Set("2", two);
    HeadlessPlatform platform(false);
    ListedInput listed(InputsOf(keys));
    platform.onFlip = [&](HeadlessPlatform& p) {
        if (static_cast<size_t>(p.flips) >= keys.size()) p.keys.KeyPressed(kKeyEsc, false);
    };
    GameState state;
    const Ending ending = RunGame(state, platform, files, listed);
    return {ending, listed.asked(), state.Level};
}

Run MakeRun(std::vector<uint8_t> one, std::vector<uint8_t> two, Plan k1, Plan k2, Ending ending,
            size_t frame) {
    ::Run run;
    run.levels[0] = std::move(one);
    run.levels[1] = std::move(two);
    run.plans[0] = std::move(k1);
    run.plans[1] = std::move(k2);
    run.ending = ending;
    run.frame = frame;
    return run;
}

Plan Joined(const ::Run& run) {
    Plan keys = run.plans[0];
    keys.insert(keys.end(), run.plans[1].begin(), run.plans[1].end());
    return keys;
}

Plan Alternating(size_t n) {
    Plan plan;
    for (size_t i = 0; i < n; ++i) plan.push_back(static_cast<int8_t>(i % 3) - 1);
    return plan;
}

TEST(RunLink, WritesOneSpelling) {
    // Bytes with every remainder of three, spelled as link.js spells them.
    const ::Run run = MakeRun({0x01, 0x00, 0x4E, 0x01, 0x40, 0x01}, {0xFF}, {1, 1, -1, 0, 0, 0}, {},
                              Ending::Quit, 6);
    EXPECT_EQ(RunFragment(run), "1=AQBOAUAB&2=_w&k1=A2S-3&k2=&end=quit.6");
    const ::Run two = MakeRun({0xFF, 0xFE}, {}, {1, -1, 0}, {0, 0}, Ending::GameComplete, 5);
    EXPECT_EQ(RunFragment(two), "1=__4&2=&k1=AS-&k2=-2&end=game-complete.5");
}

TEST(RunLink, ReadsBackWhatItWrites) {
    Plan longRuns = Frames(1500);
    longRuns.insert(longRuns.end(), 3, 1);
    longRuns.push_back(-1);
    const ::Run runs[] = {
        MakeRun(kNear, kFar, {1}, {}, Ending::Quit, 1),  // one frame, no level 2
        MakeRun({}, {}, {0}, {}, Ending::Obstacle, 1),   // empty level files
        MakeRun({1, 2, 3, 4, 5}, {9, 8, 7, 6}, longRuns, Alternating(999), Ending::SpeedOut, 2503),
        MakeRun(kNear, kNear, {-1}, {1}, Ending::GameComplete, 2),
        MakeRun(kHit, kFar, Frames(kLongestPlan - 1, -1), {1}, Ending::Obstacle, kLongestPlan),
    };
    for (const ::Run& run : runs) {
        const std::string fragment = RunFragment(run);
        SCOPED_TRACE(fragment.substr(0, 80));
        EXPECT_EQ(RunFromFragment(fragment), run);
        EXPECT_EQ(RunFromFragment("#" + fragment), run);
        EXPECT_TRUE(IsRunFragment(fragment));
        // Other names, as a page's address may carry, are passed over.
        EXPECT_EQ(RunFromFragment("#x=1&" + fragment + "&watch&=&y="), run);
    }
}

TEST(RunLink, RefusesRunsWithoutALink) {
    const ::Run runs[] = {
        MakeRun(kNear, kFar, {}, {}, Ending::Quit, 1),                     // no keys
        MakeRun(kNear, kFar, {1}, {}, Ending::None, 1),                    // no ending
        MakeRun(kNear, kFar, {1}, {}, Ending::Quit, 0),                    // no frame
        MakeRun(kNear, kFar, Frames(kLongestPlan), {1}, Ending::Quit, 5),  // too long
    };
    for (const ::Run& run : runs) EXPECT_THROW(RunFragment(run), RunLinkError);
}

TEST(RunLink, SaysWhatIsBroken) {
    const std::string levels = "1=AQBOAUAB&2=_w";
    const std::string rest = "&k2=&end=quit.1";
    struct Case {
        std::string fragment;
        std::string words;
    };
    const Case cases[] = {
        {"1=AQBOAUAB==&2=_w&k1=A" + rest, "the link's level 1 is not base64url"},  // padding
        {"1=AQBOA&2=_w&k1=A" + rest, "the link's level 1 is not base64url"},  // no bytes' length
        {"1=AQBOAUAB&2=_w+&k1=A" + rest, "the link's level 2 is not base64url"},  // bad character
        {"1=AQBOAUAB&2=_x&k1=A" + rest, "the link's level 2 is not base64url"},   // bits past end
        {"1=AQBOAUAB&2=/w&k1=A" + rest, "the link's level 2 is not base64url"},   // plain base64
        {"2=_w&k1=A" + rest, "the link has no level 1"},
        {"1=AQBOAUAB&k1=A" + rest, "the link has no level 2"},
        {levels + rest, "the link has no keys for level 1"},
        {levels + "&k1=" + rest, "the link has no keys for level 1"},
        {levels + "&k1=A&end=quit.1", "the link has no keys for level 2"},
        {levels + "&k1=A012" + rest,
         "the link's keys for level 1 are broken at \"A012\": a count starts with 1 to 9"},
        {levels + "&k1=S2A0" + rest, "the link's keys for level 1 are broken at \"A0\""},
        {levels + "&k1=A1S" + rest,
         "the link's keys for level 1 are broken at \"A1\": a count of 1 is left out"},
        {levels + "&k1=A2x3" + rest,
         "the link's keys for level 1 are broken at \"x\": a key is A, S or -"},
        {levels + "&k1=A2A3" + rest,
         "the link's keys for level 1 are broken at \"A\": the same key again is one run"},
        {levels + "&k1=A&k2=S-a&end=quit.1", "the link's keys for level 2 are broken at \"a\""},
        {levels + "&k1=A\x1b[2J" + rest, "broken at \"\\x1b\""},  // shown, never sent as is
        {levels + "&k1=A99999999999999999999" + rest,
         "are broken at \"A99999999999999999999\": more frames than any game lasts"},
        {levels + "&k1=A999999&k2=S2&end=quit.1",
         "the link's keys for level 2 are longer than any game lasts"},
        {levels + "&k1=A&k2=", "the link has no ending"},
        {levels + "&k1=A&k2=&end=won.1", "the link's ending is not one the game has"},
        {levels + "&k1=A&k2=&end=.1", "the link's ending is not one the game has"},
        {levels + "&k1=A&k2=&end=none.1", "the link's ending is \"none\": a run always ends"},
        {levels + "&k1=A&k2=&end=quit", "the link's ending has no frame"},
        {levels + "&k1=A&k2=&end=quit.", "the link's ending frame \"\" is not a frame's number"},
        {levels + "&k1=A&k2=&end=quit.x1",
         "the link's ending frame \"x1\" is not a frame's number"},
        {levels + "&k1=A&k2=&end=quit.01",
         "the link's ending frame \"01\" is not a frame's number"},
        {levels + "&k1=A&k2=&end=quit.0", "the link's ending frame \"0\" is not a frame's number"},
        {levels + "&k1=A&k2=&end=quit.1.",
         "the link's ending frame \"1.\" is not a frame's number"},
        {levels + "&k1=A&k2=&end=quit.18446744073709551617",
         "the link's ending frame is past the end of any game"},
        {levels + "&k1=A&k2=&end=quit.1&k1=A", "the link gives its keys for level 1 twice"},
        {levels + "&1=AQBOAUAB&k1=A" + rest, "the link gives its level 1 twice"},
        {levels + "&k1=A" + rest + "&end=quit.1", "the link gives its ending twice"},
        {levels + "&k1" + rest, "the link's keys for level 1 has no \"=\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        try {
            RunFromFragment(c.fragment);
            ADD_FAILURE() << "read";
        } catch (const RunLinkError& e) {
            const std::string words = e.what();
            EXPECT_NE(words.find(c.words), std::string::npos) << words;
            EXPECT_EQ(words.find('\x1b'), std::string::npos);
        }
    }
}

TEST(RunLink, TellsARunFromALevelLink) {
    EXPECT_FALSE(IsRunFragment("#1=AQBOAUAB&2=_w"));
    EXPECT_FALSE(IsRunFragment("1=AQ&2=AQ&xk1=A&k10=A"));
    EXPECT_TRUE(IsRunFragment("#1=AQ&2=AQ&k1"));
    EXPECT_TRUE(IsRunFragment("k1="));
}

// A run's claim against what its keys do, each replay checked against the game itself.
TEST(RunReplay, FitsOnlyTheClaimTheKeysComeTo) {
    const GameEnd hit = PlayedGame(kHit, kFar, Frames(200));
    ASSERT_EQ(hit.ending, Ending::Obstacle);
    ASSERT_GT(hit.frame, 2u);
    const GameEnd timeOut = PlayedGame(kFar, kFar, Frames(2500, 1));
    ASSERT_EQ(timeOut.ending, Ending::SpeedOut);
    struct Case {
        const char* what;
        ::Run run;
        const char* problem;  // empty: it fits
    };
    const Case cases[] = {
        {"a quit in level 2", MakeRun(kNear, kFar, {1}, Frames(9), Ending::Quit, 10), ""},
        {"a quit in level 1", MakeRun(kFar, kNear, Frames(100), {}, Ending::Quit, 100), ""},
        {"a quit as level 1 is won", MakeRun(kNear, kFar, {-1}, {}, Ending::Quit, 1), ""},
        {"a quit claimed a frame early", MakeRun(kFar, kNear, Frames(100), {}, Ending::Quit, 99),
         "the run claims Esc was pressed in frame 99, but its keys run out in frame 100 with "
         "the game going on"},
        {"a quit claimed a frame late", MakeRun(kFar, kNear, Frames(100), {}, Ending::Quit, 101),
         "but its keys run out in frame 100"},
        {"won", MakeRun(kNear, kNear, {0}, {1}, Ending::GameComplete, 2), ""},
        {"won, claimed in another frame", MakeRun(kNear, kNear, {0}, {1}, Ending::GameComplete, 3),
         "the run claims every coin of both levels was taken in frame 3, but it ends in frame 2: "
         "every coin of both levels was taken"},
        {"won, claimed as another ending", MakeRun(kNear, kNear, {0}, {1}, Ending::Obstacle, 2),
         "the run claims an obstacle was touched in frame 2, but it ends in frame 2: every coin"},
        {"won, claimed as a quit", MakeRun(kNear, kNear, {0}, {1}, Ending::Quit, 2),
         "the run claims Esc was pressed in frame 2, but it ends in frame 2: every coin"},
        {"no ending claimed", MakeRun(kNear, kNear, {0}, {1}, Ending::None, 2),
         "the run claims no ending"},
        {"an obstacle", MakeRun(kHit, kFar, Frames(hit.frame), {}, Ending::Obstacle, hit.frame),
         ""},
        {"the speed out",
         MakeRun(kFar, kFar, Frames(timeOut.frame, 1), {}, Ending::SpeedOut, timeOut.frame), ""},
        {"keys past level 1's end", MakeRun(kNear, kFar, Frames(3), {}, Ending::Quit, 3),
         "level 1 is won in frame 1, but the run has 3 frames of keys for it"},
        {"keys past the game's end",
         MakeRun(kHit, kFar, Frames(hit.frame + 1), {}, Ending::Obstacle, hit.frame),
         "frames of keys, but the game ends in frame"},
        {"keys past the game's end in level 2", MakeRun(kNear, kNear, {0}, {1, 1}, Ending::Quit, 3),
         "the run has 3 frames of keys, but the game ends in frame 2: every coin"},
        {"level 2's keys when level 1 was not won",
         MakeRun(kFar, kNear, Frames(5), Frames(5), Ending::Quit, 10),
         "the run has keys for level 2, but level 1 is not won by the end of its 5 frames"},
        {"no keys", MakeRun(kNear, kNear, {}, {}, Ending::Quit, 1),
         "the run has no keys for level 1"},
        {"level 1 too short to read", MakeRun({1, 0, 1}, kNear, {0}, {}, Ending::Quit, 1),
         "the run's level 1 ends after 3 bytes; its counts need 6"},
        {"level 2 too short, reached", MakeRun(kNear, {0}, {0}, {0}, Ending::Quit, 2),
         "the run's level 2 ends after 1 bytes; its counts need 2"},
        {"level 2 too short, never reached", MakeRun(kFar, {0}, {0, 1}, {}, Ending::Quit, 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunReplay replay = ReplayRun(c.run);
        EXPECT_EQ(replay.fits, std::string(c.problem).empty()) << replay.problem;
        EXPECT_NE(replay.problem.find(c.problem), std::string::npos) << replay.problem;
        // A level that does not read stops the game with an error, as it stops the replay.
        if (replay.problem.find("ends after") != std::string::npos) continue;
        if (c.run.plans[0].empty()) continue;
        // Where the replay ended is where the game, played with these keys, ends.
        const GameEnd game = PlayedGame(c.run.levels[0], c.run.levels[1], Joined(c.run));
        EXPECT_EQ(replay.ending == Ending::None ? Ending::Quit : replay.ending, game.ending);
        EXPECT_EQ(replay.frame, game.frame);
        EXPECT_EQ(replay.level, game.level);
        // A recorded game's claim is the one its keys come to.
        const ::Run played = WithPlayedEnding(c.run);
        EXPECT_EQ(played.ending, game.ending);
        EXPECT_EQ(played.frame, game.frame);
        if (replay.fits) {
            EXPECT_EQ(played, c.run);
        }
    }
}

// The shipped game with the solver's plan: its link reads back, and its keys replay to a
// win in the solver's frame, level 1 won where the plan's first part ends.
TEST(RunReplay, TheShippedGameWithTheSolversPlan) {
    if (kSanitized) GTEST_SKIP() << "the whole shipped game: too slow under the sanitizers";
    Level levels[2];
    ::Run run;
    for (int i = 0; i < 2; ++i) {
        std::ifstream in(std::string(ORBIT_SOURCE_DIR) + "/levels/data/" + std::to_string(i + 1) +
                         ".txt");
        levels[i] = ParseLevelText(std::string(std::istreambuf_iterator<char>(in), {}));
        run.levels[i] = EncodeLevel(levels[i]);
    }
    SolveOptions options;
    options.timeLimit = kDefaultTimeLimit;
    const GameResult solved = SolveGame(levels[0], levels[1], options);
    ASSERT_EQ(solved.status, SolveResult::Won);
    run.plans[0] = solved.plans[0];
    run.plans[1] = solved.plans[1];
    run = WithPlayedEnding(run);
    const size_t frames = solved.plans[0].size() + solved.plans[1].size();
    EXPECT_EQ(run.ending, Ending::GameComplete);
    EXPECT_EQ(run.frame, frames);
    const RunReplay replay = ReplayRun(run);
    EXPECT_TRUE(replay.fits) << replay.problem;
    EXPECT_EQ(replay.level, 2);
    EXPECT_EQ(RunFromFragment(RunFragment(run)), run);
    // Level 1's plan a frame short does not win it: the run no longer fits.
    ::Run cut = run;
    cut.plans[0].pop_back();
    EXPECT_FALSE(ReplayRun(cut).fits);
}

}  // namespace
