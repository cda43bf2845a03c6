/*
 * Checks the level text parser against the binary level format: the byte layout it packs, a round
 * trip back to text, the line and wording of each parse error, and how decoding treats short or
 * overlong bytes.
 */
#include "levels/level_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelText, PacksCoinsThenObstaclesInTextOrder) {
    const Level level = ParseLevelText(
        "# a comment\n"
        "obstacle 400 320   # after the coin in the file\n"
        "\n"
        "coin 320 100\n");
    // Two count bytes, coins then obstacles, then each object's X and Y as little-endian 16 bits:
    // the coin's 320 is 0x40 0x01. The coin comes first though the text put the obstacle first.
    EXPECT_EQ(EncodeLevel(level),
              (std::vector<uint8_t>{0x01, 0x01, 0x40, 0x01, 0x64, 0x00, 0x90, 0x01, 0x40, 0x01}));
}

TEST(LevelText, RoundTripsThroughBinaryAndText) {
    // 0 and 65535 are the range's ends.
    const std::string text = "coin 0 65535\ncoin 4660 7\nobstacle 1 2\n";
    const Level level = ParseLevelText(text);
    EXPECT_EQ(LevelToText(DecodeLevel(EncodeLevel(level))), text);
}

TEST(LevelText, ErrorsNameTheLineAndTheProblem) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    std::string tooMany;
    for (int i = 0; i < 256; ++i) tooMany += "coin 1 1\n";
    const std::vector<Case> cases = {
        {"coin 1 1\nstar 3 4\n", 2, "unknown word \"star\""},
        {"\n\ncoin 5\n", 3, "needs two numbers"},
        {"obstacle 1 2 3\n", 1, "extra text \"3\""},
        {"coin 65536 0\n", 1, "X coordinate 65536 is outside 0-65535"},
        {"coin 0 -1\n", 1, "Y coordinate -1 is outside 0-65535"},
        {"coin 1x 0\n", 1, "not a whole number"},
        {tooMany, 256, "more than 255 coins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        try {
            ParseLevelText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const LevelTextError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(LevelText, DecodeReportsShortFilesAndTrailingBytes) {
    try {
        // One coin and one obstacle need 2 + 4 * 2 = 10 bytes; nine are given.
        DecodeLevel({0x01, 0x01, 1, 0, 2, 0, 3, 0, 4});
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ends after 9 bytes; its counts need 10");
    }
    size_t trailing = 0;
    // No coins and one obstacle need six bytes; the two left over are reported through trailing,
    // not raised.
    const Level level = DecodeLevel({0x00, 0x01, 1, 0, 2, 0, 0xEE, 0xEE}, &trailing);
    EXPECT_EQ(trailing, 2u);
    EXPECT_EQ(level.Objects, (std::vector<TCoin>{{1, 2, 1}}));  // one obstacle
}

}  // namespace
