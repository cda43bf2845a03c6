// Hostile level files on disk, each through the game's own loop on the headless platform,
// with the outcome a player would meet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "game/game.h"
#include "platform/disk_files.h"
#include "platform/headless.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

std::string Many(int coins, int obstacles, int x, int y) {
    std::string s = Bytes({coins, obstacles});
    for (int i = 0; i < coins + obstacles; ++i) s += Bytes({x & 255, x >> 8, y & 255, y >> 8});
    return s;
}

struct Case {
    const char* name;
    std::function<void()> make;  // writes the level files into the current folder
    const char* error;           // the text of the error raised, or nullptr
    Ending ending;               // when no error
    int shown;                   // frames shown
};

void Write(const char* name, const std::string& bytes) {
    TempFolder::Write(name, bytes);
}

class BadLevels : public testing::TestWithParam<Case> {
  protected:
    TempFolder folder_;  // level files are opened by bare name
};

TEST_P(BadLevels, EndAsThePlayerExpects) {
    const Case& c = GetParam();
    c.make();
    GameState state;
    HeadlessPlatform platform;
    platform.record = true;
    DiskLevelFiles files;
    int levelOneObjects = -1;
    platform.onFlip = [&](HeadlessPlatform&) {
        if (levelOneObjects < 0) levelOneObjects = static_cast<int>(state.Objects.size());
    };
    Ending ending = Ending::None;
    std::string error;
    try {
        ending = RunGame(state, platform, files);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (c.error) {
        EXPECT_EQ(error, c.error);
    } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(ending, c.ending);
    }
    EXPECT_EQ(platform.flips, c.shown);
    // Nothing of a level that failed to load is drawn: no object is ever drawn (the levels
    // before it here have none), and no frame is shown.
    if (c.error) {
        for (const auto& call : platform.calls)
            EXPECT_FALSE(call.c == 20 && call.d == 20) << "an object was drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadLevels,
    testing::Values(
        Case{"empty", [] { Write("1", ""); }, "Error reading from stream", Ending::None, 0},
        Case{"one_byte", [] { Write("1", Bytes({1})); }, "Error reading from stream", Ending::None,
             0},
        Case{"counts_past_the_end_by_one_byte",
             [] { Write("1", Many(2, 1, 100, 100).substr(0, 13)); }, "Error reading from stream",
             Ending::None, 0},
        Case{"all_objects_at_65535", [] { Write("1", Many(255, 255, 65535, 65535)); }, nullptr,
             Ending::SpeedOut, 1999},
        Case{"objects_at_0", [] { Write("1", Many(3, 3, 0, 0)); }, nullptr, Ending::SpeedOut, 1999},
        Case{"a_directory_named_1", [] { fs::create_directory("1"); },
             "Cannot open level file \"1\": Is a directory", Ending::None, 0},
        Case{"a_missing_2",
             [] {
                 Write("1", Bytes({0, 0}));
             },
             "Cannot open level file \"2\": No such file or directory", Ending::None, 0}),
    [](const auto& info) { return std::string(info.param.name); });

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

TEST(BadLevelPictures, ObjectsAtTheCornerAreCutAtTheEdge) {
    TempFolder folder;
    Write("1", Bytes({1, 1, 0, 0, 0, 0, 0x7F, 2, 0, 0}));  // a coin at (0, 0), a red (639, 0)
    GameState state;
    HeadlessPlatform platform;
    platform.keepShown = true;
    DiskLevelFiles files;
    platform.onFlip = [](HeadlessPlatform& p) {
        if (p.flips == 2) p.keys.KeyPressed(kKeyEsc, false);
    };
    EXPECT_EQ(RunGame(state, platform, files), Ending::Quit);
    auto shown = [&](int x, int y) { return platform.shown[size_t(y) * 640 + x]; };
    EXPECT_EQ(shown(0, 0), 0xFFFF00u);  // the quarter of the coin inside the frame
    EXPECT_EQ(shown(9, 0), 0xFFFF00u);
    EXPECT_EQ(shown(10, 0), 0xFFFFFFu);
    EXPECT_EQ(shown(639, 0), 0xFF0000u);  // the obstacle's lower-left quarter
    EXPECT_EQ(shown(629, 9), 0xFF0000u);
    EXPECT_EQ(shown(628, 9), 0xFFFFFFu);
}

}  // namespace
