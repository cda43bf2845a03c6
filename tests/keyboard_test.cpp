#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(Keyboard, CountsPressesOnceAndForgetsThemWhenAsked) {
    KeyboardState k;
    k.KeyPressed(27, false);
    k.KeyPressed(27, true);  // auto-repeat
    k.KeyPressed(27, true);
    k.KeyReleased(27);  // released before anyone asked: the press still counts
    EXPECT_FALSE(k.Held(27));
    EXPECT_EQ(k.TakePresses(27), 1);
    EXPECT_EQ(k.TakePresses(27), 0);
    k.KeyPressed(27, false);
    k.KeyReleased(27);
    k.KeyPressed(27, false);
    EXPECT_EQ(k.TakePresses(27), 2);
    EXPECT_TRUE(k.Held(27));
}

TEST(Keyboard, FocusChangeReleasesEveryKeyAndDropsEveryPress) {
    KeyboardState k;
    k.KeyPressed(65, false);
    k.KeyPressed(27, false);
    k.FocusChanged();
    EXPECT_FALSE(k.Held(65));
    EXPECT_EQ(k.TakePresses(27), 0);
    // A key still down on return reads as released until it is pressed anew; a repeat
    // event from it does not bring it back as a press.
    k.KeyPressed(65, true);
    EXPECT_FALSE(k.Held(65));
    EXPECT_EQ(k.TakePresses(65), 0);
    k.KeyReleased(65);
    k.KeyPressed(65, false);
    EXPECT_TRUE(k.Held(65));
}

TEST(Keyboard, UnknownCodesAreIgnored) {
    KeyboardState k;
    k.KeyPressed(-1, false);
    k.KeyPressed(1000, false);
    EXPECT_FALSE(k.Held(-1));
    EXPECT_EQ(k.TakePresses(1000), 0);
}

}  // namespace
