#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "game/constants.h"

namespace {

// The one table of keys: by the browser's and X's names (a letter typed with Shift too) and by
// the character a key types (SDL's keycodes).
TEST(KeyTable, NamesAndCharactersGiveTheGamesCodes) {
    const std::pair<std::string_view, int> named[] = {
        {"a", kKeyA},   {"A", kKeyA}, {"s", kKeyS}, {"S", kKeyS}, {"Escape", kKeyEsc},
        {"escape", -1}, {"Esc", -1},  {"b", -1},    {"", -1},     {"Shift", -1}};
    for (const auto& [name, code] : named) EXPECT_EQ(GameKeyNamed(name), code) << name;
    const std::pair<int, int> typed[] = {{'a', kKeyA}, {'s', kKeyS}, {27, kKeyEsc},
                                         {'A', -1},    {'b', -1},    {0, -1}};
    for (const auto& [character, code] : typed)
        EXPECT_EQ(GameKeyTyping(character), code) << character;
}

TEST(Keyboard, CountsPressesOnceAndForgetsThemWhenAsked) {
    KeyboardState k;
    k.KeyPressed(kKeyEsc, false);
    k.KeyPressed(kKeyEsc, true);  // auto-repeat
    k.KeyPressed(kKeyEsc, true);
    k.KeyReleased(kKeyEsc);  // released before anyone asked: the press still counts
    EXPECT_FALSE(k.Held(kKeyEsc));
    EXPECT_EQ(k.TakePresses(kKeyEsc), 1);
    EXPECT_EQ(k.TakePresses(kKeyEsc), 0);
    k.KeyPressed(kKeyEsc, false);
    k.KeyReleased(kKeyEsc);
    k.KeyPressed(kKeyEsc, false);
    EXPECT_EQ(k.TakePresses(kKeyEsc), 2);
    EXPECT_TRUE(k.Held(kKeyEsc));
}

TEST(Keyboard, FocusChangeReleasesEveryKeyAndDropsEveryPress) {
    KeyboardState k;
    k.KeyPressed(kKeyA, false);
    k.KeyPressed(kKeyEsc, false);
    k.FocusChanged();
    EXPECT_FALSE(k.Held(kKeyA));
    EXPECT_EQ(k.TakePresses(kKeyEsc), 0);
    // A key still down on return reads as released until it is pressed anew; a repeat
    // event from it does not bring it back as a press.
    k.KeyPressed(kKeyA, true);
    EXPECT_FALSE(k.Held(kKeyA));
    EXPECT_EQ(k.TakePresses(kKeyA), 0);
    k.KeyReleased(kKeyA);
    k.KeyPressed(kKeyA, false);
    EXPECT_TRUE(k.Held(kKeyA));
}

TEST(Keyboard, UnknownCodesAreIgnored) {
    KeyboardState k;
    k.KeyPressed(-1, false);
    k.KeyPressed(1000, false);
    EXPECT_FALSE(k.Held(-1));
    EXPECT_EQ(k.TakePresses(1000), 0);
}

TEST(Keyboard, AKeyDownAsTheFocusReturnsCountsOnlyOnceReleased) {
    // X goes on auto-repeating a key held through a change of focus, and SDL, having let
    // go of it, passes the first repeat on as a new press: only the release may end that.
    KeyboardState k;
    k.KeyPressed(kKeyA, false);
    k.FocusChanged();
    k.HeldThroughFocusChange(kKeyA);
    for (bool repeat : {false, true, false}) k.KeyPressed(kKeyA, repeat);
    EXPECT_FALSE(k.Held(kKeyA));
    EXPECT_EQ(k.TakePresses(kKeyA), 0);
    k.KeyPressed(kKeyS, false);  // other keys are not affected
    EXPECT_TRUE(k.Held(kKeyS));
    k.KeyReleased(kKeyA);
    k.KeyPressed(kKeyA, false);
    EXPECT_TRUE(k.Held(kKeyA));
    EXPECT_EQ(k.TakePresses(kKeyA), 1);
    // The next change of focus forgets it: a key found up is up.
    k.HeldThroughFocusChange(kKeyEsc);
    k.FocusChanged();
    k.KeyPressed(kKeyEsc, false);
    EXPECT_EQ(k.TakePresses(kKeyEsc), 1);
}

TEST(Keyboard, AKeyHeldThroughAndLetGoUnseenCountsWhenPressedAnew) {
    // A key typed in the other program stops X's auto-repeat of the held one; back in the
    // game, its release never arrives as an event (SDL believes it up already). The window
    // system saying it is up ends the mark all the same.
    KeyboardState k;
    k.KeyPressed(kKeyA, false);
    k.FocusChanged();
    k.HeldThroughFocusChange(kKeyA);
    EXPECT_TRUE(k.AnyHeldThrough());
    k.SeenUp(kKeyA);
    EXPECT_FALSE(k.AnyHeldThrough());
    k.KeyPressed(kKeyA, false);
    EXPECT_TRUE(k.Held(kKeyA));
    EXPECT_EQ(k.TakePresses(kKeyA), 1);
}

// One key's events after the focus comes back, as the window's platform hands them to the
// table in the order the window system sent them, with the game's queries among them:
//   M  the keymap sent with the focus has the key down (it was held through the change)
//   U  the window system's own release of the key (SDL may drop it, believing the key up)
//   P  a press as SDL reports it, which may be X's repeat of a key SDL let go of
//   R  an auto-repeat, as SDL reports it
//   L  SDL's release
//   ?  the game asks (held, and the presses since the last time)
TEST(Keyboard, KeysAreJudgedAsOfTheFocusChangeWheneverTheGameAsks) {
    struct Case {
        const char* events;
        bool held;    // at the end
        int presses;  // counted over every query
    };
    const Case cases[] = {
        {"P", true, 1},        // pressed just after the return, before the game asks
        {"?P?", true, 1},      // ... or after it asked once
        {"MRR?", false, 0},    // held through: repeats are not presses
        {"M?R?P?", false, 0},  // queries leave the mark: X's repeat still reads as nothing
        {"MPL", false, 0},     // Esc held through, repeated and let go within a frame
        {"M?P?L?", false, 0},  // ... and across frames
        {"MUP", true, 1},      // let go (SDL drops the release) and pressed anew in a frame
        {"M?U?P?", true, 1},   // ... across frames
        {"MPLP", true, 1},     // repeated, let go and pressed anew
        {"MUPLP?", true, 2},   // two presses after the release each count
        {"MPUL?P", true, 1},   // the window system's release comes before SDL's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        KeyboardState k;
        k.KeyPressed(kKeyA, false);  // held as the focus left
        k.FocusChanged();
        k.FocusChanged();  // and came back
        int presses = 0;
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
                case 'M':
                    k.HeldThroughFocusChange(kKeyA);
                    break;
                case 'U':
                    k.SeenUp(kKeyA);
                    break;
                case 'P':
                    k.KeyPressed(kKeyA, false);
                    break;
                case 'R':
                    k.KeyPressed(kKeyA, true);
                    break;
                case 'L':
                    k.KeyReleased(kKeyA);
                    break;
                case '?':
                    (void)k.Held(kKeyA);
                    presses += k.TakePresses(kKeyA);
                    (void)k.AnyHeldThrough();
                    break;
            }
        }
        EXPECT_EQ(k.Held(kKeyA), c.held);
        EXPECT_EQ(presses + k.TakePresses(kKeyA), c.presses);
    }
}

}  // namespace
