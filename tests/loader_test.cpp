/*
 * Checks LoadNextLevel against in-memory level files, where each file is a coin-count byte, an
 * obstacle-count byte, then one four-byte record per object holding little-endian 16-bit X and Y,
 * with coins before obstacles. Each test fills a MemoryLevelFiles map keyed by the level number as
 * text, runs the loader on a GameState and inspects the level, objects, coin count and speed.
 * Other tests cover short files raising ReadError, unopenable files raising LevelOpenError, and
 * the game ending after level 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/progression.h"
#include "levels/memory_files.h"

namespace {

// One parameterised case: the raw file for level 1, the CoinsLeft the loader should report and the
// objects it should build.
struct Fixture {
    const char* name;
    std::vector<uint8_t> bytes;
    int coinsLeft;
    std::vector<TCoin> objects;  // expected, in list order
};

// X is only the low byte of i, so it wraps after 255, while Y is 1000 + i written low byte first;
// counts above 255 would be cut by the header casts.
std::vector<uint8_t> Many(int coins, int obstacles) {
    std::vector<uint8_t> b = {uint8_t(coins), uint8_t(obstacles)};
    for (int i = 0; i < coins + obstacles; ++i) {
        b.push_back(uint8_t(i));  // X = i, Y = 1000 + i
        b.push_back(0);
        b.push_back(uint8_t((1000 + i) & 0xFF));
        b.push_back(uint8_t((1000 + i) >> 8));
    }
    return b;
}

void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

class LoaderFixtures : public testing::TestWithParam<Fixture> {};

// Besides the objects, a load from a default state must set Level to 1 and Speed to 2.0.
TEST_P(LoaderFixtures, LoadsObjectsInFileOrderCoinsFirst) {
    const Fixture& f = GetParam();
    MemoryLevelFiles files;
    files.files["1"] = f.bytes;
    GameState state;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    EXPECT_EQ(state.Level, 1);
    EXPECT_EQ(state.CoinsLeft, f.coinsLeft);
    ASSERT_EQ(state.Objects.size(), f.objects.size());
    for (size_t i = 0; i < f.objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(state.Objects[i].X, f.objects[i].X);
        EXPECT_EQ(state.Objects[i].Y, f.objects[i].Y);
        EXPECT_EQ(state.Objects[i].Obstacle, f.objects[i].Obstacle);
    }
    EXPECT_EQ(state.Speed, 2.0f);
}

// In the first case 0x40,0x01 reads as 0x0140 = 320 and 0x64,0x00 as 100, giving the coin (320,
// 100); the obstacle reads 0x0190 = 400 and 320. The last lambda names each instance after its
// fixture.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LoaderFixtures,
    testing::Values(
        Fixture{"one_coin_one_obstacle",
                {0x01, 0x01, 0x40, 0x01, 0x64, 0x00, 0x90, 0x01, 0x40, 0x01},
                1,
                {{320, 100, 0}, {400, 320, 1}}},
        Fixture{"full_width_and_little_endian",
                {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12},
                1,
                {{65535, 4660, 0}}},
        Fixture{"empty_level", {0x00, 0x00}, 0, {}},
        Fixture{"trailing_bytes_ignored",
                {0x00, 0x01, 0x05, 0x00, 0x06, 0x00, 0xAA, 0xBB, 0xCC},
                0,
                {{5, 6, 1}}},
        Fixture{"same_position_twice",
                {0x02, 0x00, 0x07, 0x00, 0x08, 0x00, 0x07, 0x00, 0x08, 0x00},
                2,
                {{7, 8, 0}, {7, 8, 0}}},
        Fixture{"obstacles_only", {0x00, 0x02, 1, 0, 2, 0, 3, 0, 4, 0}, 0, {{1, 2, 1}, {3, 4, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loader, LargestLevelHas510RecordsInFileOrder) {
    MemoryLevelFiles files;
    files.files["1"] = Many(255, 255);
    // 2 header bytes plus 510 records of 4 bytes gives 2042.
    ASSERT_EQ(files.files["1"].size(), 2042u);
    GameState state;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    EXPECT_EQ(state.CoinsLeft, 255);
    ASSERT_EQ(state.Objects.size(), 510u);
    for (int i = 0; i < 510; ++i) {
        // For i = 300, uint8_t(i) keeps 44, which is what i & 0xFF expects.
        EXPECT_EQ(state.Objects[i].X, i & 0xFF);
        EXPECT_EQ(state.Objects[i].Y, 1000 + i);
        EXPECT_EQ(state.Objects[i].Obstacle, i < 255 ? 0 : 1);
    }
}

TEST(Loader, ShortFilesRaiseTheReadError) {
    // Each case stops before its last needed byte; 1 coin and 1 obstacle need 2 + 8 = 10 bytes,
    // but only 9 are given.
    const std::vector<std::vector<uint8_t>> cases = {
        {},                                 // empty
        {0x01},                             // one byte
        {0x01, 0x01, 1, 0, 2, 0, 3, 0, 4},  // one byte short
        {0x00, 0x01, 1, 0},                 // an obstacle without its Y
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        MemoryLevelFiles files;
        files.files["1"] = bytes;
        GameState state;
        try {
            (void)LoadNextLevel(state, files);
            ADD_FAILURE() << "no error";
        } catch (const ReadError& e) {
            EXPECT_STREQ(e.what(), "Error reading from stream");
        }
        EXPECT_EQ(state.Level, 1);     // nothing is undone
        EXPECT_EQ(state.Speed, 0.0f);  // the speed was never restored
    }
}

// Angle and Radius must survive two loads untouched, while Speed ends at 2.0 whatever it held
// before each call.
TEST(Loader, LeavesAngleAndRadiusAndRestoresSpeed) {
    MemoryLevelFiles files;
    files.files["1"] = {0x00, 0x00};
    files.files["2"] = {0x00, 0x00};
    GameState state;
    state.Angle = 1234.5f;
    state.Radius = -77;
    state.Speed = 0.25f;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    state.Speed = 1.5f;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    EXPECT_EQ(state.Level, 2);
    EXPECT_EQ(state.Angle, 1234.5f);
    EXPECT_EQ(state.Radius, -77);
    EXPECT_EQ(state.Speed, 2.0f);
}

TEST(Loader, NextLevelReplacesTheWholeList) {
    MemoryLevelFiles files;
    files.files["1"] = {0x01, 0x01, 1, 0, 1, 0, 2, 0, 2, 0};
    files.files["2"] = {0x01, 0x00, 9, 0, 9, 0};
    GameState state;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    ASSERT_EQ(state.Objects.size(), 1u);
    EXPECT_EQ(state.Objects[0].X, 9);
    EXPECT_EQ(state.CoinsLeft, 1);
    // One file is opened per load, named by the new level number.
    EXPECT_EQ(files.opened, (std::vector<std::string>{"1", "2"}));
}

// With Level at 2 the loader reports GameComplete before looking for file "3", even though it
// exists, and leaves the state as it was.
TEST(Loader, ThirdCallEndsTheGameWithoutOpeningAnything) {
    MemoryLevelFiles files;
    files.files["3"] = {0x01, 0x00, 1, 0, 1, 0};
    GameState state;
    state.Level = 2;
    state.Objects = {TCoin{5, 6, 1}};
    state.CoinsLeft = 0;
    state.Speed = 0.5f;
    EXPECT_EQ(LoadNextLevel(state, files), LoadResult::GameComplete);
    EXPECT_TRUE(files.opened.empty());
    EXPECT_EQ(state.Level, 2);
    EXPECT_EQ(state.Objects.size(), 1u);
    EXPECT_EQ(state.Speed, 0.5f);
}

TEST(Loader, AFileThatCannotBeOpenedIsNamedWithItsReason) {
    // Missing; a reason given for it (as the browser's page gives its fetch's); the reason
    // replaced by bytes, and bytes by a reason.
    struct Case {
        const char* name;
        // Whichever of Set and SetError runs last for a name decides the outcome.
        void (*prepare)(MemoryLevelFiles&);
        const char* error;  // null: it loads
    } cases[] = {
        {"missing", [](MemoryLevelFiles&) {}, "No such file or directory"},
        {"a reason", [](MemoryLevelFiles& f) { f.SetError("1", "HTTP 500 Internal Server Error"); },
         "HTTP 500 Internal Server Error"},
        {"bytes after a reason",
         [](MemoryLevelFiles& f) {
             f.SetError("1", "offline");
             f.Set("1", {0, 0});
         },
         nullptr},
        {"a reason after bytes",
         [](MemoryLevelFiles& f) {
             f.Set("1", {0, 0});
             f.SetError("1", "offline");
         },
         "offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLevelFiles files;
        c.prepare(files);
        GameState state;
        try {
            (void)LoadNextLevel(state, files);
            // Only the case whose last step stored bytes may get here, and it must have loaded
            // level 1.
            EXPECT_EQ(c.error, nullptr) << "no error";
            EXPECT_EQ(state.Level, 1);
        } catch (const LevelOpenError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            // The message quotes the file name and appends the reason unchanged.
            EXPECT_EQ(e.what(), "Cannot open level file \"1\": " + std::string(c.error));
        }
    }
}

}  // namespace
