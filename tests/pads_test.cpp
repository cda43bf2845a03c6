/*
 * Checks how the pads' state turns controller buttons into the game's keys A, S and Esc, and how
 * it applies the keyboard's focus rules to them. Each case is a list of steps replayed on its own
 * PadsState through ButtonChanged, ButtonFoundDown, Removed, FocusLost and FocusGained. The state
 * is then read with Held and TakePresses and compared with the case's expected read. Buttons are
 * named by their SDL names and turned into indices of kPadButtons. A second test feeds button
 * indices and key codes outside the table and expects no hold or press from them.
 */
#include "platform/pads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/constants.h"

namespace {

// The index in kPadButtons of a button by SDL's name.
int Button(std::string_view name) {
    for (int i = 0; i < PadsState::kButtons; ++i)
        if (kPadButtons[i].sdlName == name) return i;
    // ADD_FAILURE does not stop the test, so a misspelt name fails the case but still returns -1.
    // The case then goes on to its reads.
    ADD_FAILURE() << "no button " << name;
    return -1;
}

// One step of a case: a pad's button down or up, a pad gone, or a change of focus.
struct Step {
    // Found is a pad met holding a button after the start, and FoundAtStart is one met at the
    // game's start. Unplug uses only the pad. Lost and Gained use neither the pad nor the button,
    // so their defaults stand.
    enum Kind { Down, Up, Found, FoundAtStart, Unplug, Lost, Gained } kind;
    int pad = 0;
    std::string_view button = {};
};

// What the game reads after the steps: A held, S held, presses of Esc.
struct Read {
    bool a, s;
    // The count TakePresses gives for Esc, where each press of Back counts as one press of Esc.
    int esc;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Read read;
};

TEST(Pads, HoldAndPressTheKeysOfTheirButtonsUnderTheKeyboardsFocusRules) {
    using S = Step;
    // A case whose name starts with "..." goes on from the one above it: it repeats that case's
    // steps and adds more. It still runs alone on a fresh state.
    const Case cases[] = {
        {"each A button holds A", {{S::Down, 0, "rightshoulder"}}, {true, false, 0}},
        {"right trigger", {{S::Down, 0, "righttrigger"}}, {true, false, 0}},
        {"D-pad up", {{S::Down, 0, "dpup"}}, {true, false, 0}},
        {"each S button holds S", {{S::Down, 0, "leftshoulder"}}, {false, true, 0}},
        {"left trigger", {{S::Down, 0, "lefttrigger"}}, {false, true, 0}},
        {"D-pad down", {{S::Down, 0, "dpdown"}}, {false, true, 0}},
        {"Back is a press of Esc, counted after its release",
         {{S::Down, 0, "back"}, {S::Up, 0, "back"}, {S::Down, 0, "back"}},
         {false, false, 2}},
        {"one button let go leaves the other's hold",
         {{S::Down, 0, "rightshoulder"}, {S::Down, 0, "dpup"}, {S::Up, 0, "rightshoulder"}},
         {true, false, 0}},
        {"two pads: one letting go leaves the other's hold",
         {{S::Down, 0, "dpup"}, {S::Down, 1, "dpup"}, {S::Up, 0, "dpup"}},
         {true, false, 0}},
        {"both let go",
         {{S::Down, 0, "dpup"}, {S::Down, 1, "dpup"}, {S::Up, 0, "dpup"}, {S::Up, 1, "dpup"}},
         {false, false, 0}},
        {"a repeated down is one press",
         {{S::Down, 0, "back"}, {S::Down, 0, "back"}},
         {false, false, 1}},
        {"a pad found holding a button holds its key",
         {{S::Found, 0, "righttrigger"}, {S::Found, 0, "back"}, {S::Down, 0, "righttrigger"}},
         {true, false, 0}},
        {"... and its Back was no press, until pressed anew",
         {{S::Found, 0, "back"}, {S::Down, 0, "back"}, {S::Up, 0, "back"}, {S::Down, 0, "back"}},
         {false, false, 1}},
        {"a pad there at the start, found holding a button, reads released",
         {{S::FoundAtStart, 0, "rightshoulder"}, {S::FoundAtStart, 0, "lefttrigger"}},
         {false, false, 0}},
        {"... until let go and pressed anew",
         {{S::FoundAtStart, 0, "rightshoulder"},
          {S::FoundAtStart, 0, "lefttrigger"},
          {S::Up, 0, "rightshoulder"},
          {S::Down, 0, "rightshoulder"}},
         {true, false, 0}},
        {"... while a pad plugged in later holds at once",
         {{S::FoundAtStart, 0, "rightshoulder"}, {S::Found, 1, "dpdown"}},
         {false, true, 0}},
        {"Back held from the start is no press of Esc",
         {{S::FoundAtStart, 0, "back"}, {S::Down, 0, "back"}},
         {false, false, 0}},
        {"a pad found while away holds nothing while away",
         {{S::Lost}, {S::Found, 1, "dpup"}},
         {false, false, 0}},
        {"a pad found while away reads released after the return",
         {{S::Lost}, {S::Found, 1, "dpup"}, {S::Gained}},
         {false, false, 0}},
        {"unplugged while held lets go",
         {{S::Down, 0, "rightshoulder"}, {S::Down, 1, "leftshoulder"}, {S::Unplug, 0}},
         {false, true, 0}},
        {"a pad plugged in again starts with nothing held",
         {{S::Down, 0, "rightshoulder"}, {S::Unplug, 0}, {S::Up, 0, "rightshoulder"}},
         {false, false, 0}},
        {"held through a loss of focus and its return reads released",
         {{S::Down, 0, "rightshoulder"}, {S::Lost}, {S::Gained}},
         {false, false, 0}},
        {"... until let go and pressed anew",
         {{S::Down, 0, "rightshoulder"},
          {S::Lost},
          {S::Gained},
          {S::Up, 0, "rightshoulder"},
          {S::Down, 0, "rightshoulder"}},
         {true, false, 0}},
        {"let go while away, pressed after the return",
         {{S::Down, 0, "rightshoulder"},
          {S::Lost},
          {S::Up, 0, "rightshoulder"},
          {S::Gained},
          {S::Down, 0, "rightshoulder"}},
         {true, false, 0}},
        {"pressed while away reads released after the return",
         {{S::Lost}, {S::Down, 0, "leftshoulder"}, {S::Gained}},
         {false, false, 0}},
        {"Back pressed while away is no press",
         {{S::Lost}, {S::Down, 0, "back"}, {S::Gained}},
         {false, false, 0}},
        {"a change of focus drops the presses",
         {{S::Down, 0, "back"}, {S::Lost}},
         {false, false, 0}},
        {"nothing held while away", {{S::Lost}, {S::Down, 0, "dpup"}}, {false, false, 0}},
        {"the return drops presses made before it",
         {{S::Down, 0, "back"}, {S::Up, 0, "back"}, {S::Gained}},
         {false, false, 0}},
        {"a press after the return counts",
         {{S::Lost}, {S::Gained}, {S::Down, 0, "back"}, {S::Down, 0, "dpdown"}},
         {false, true, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so no hold, press or lost focus carries over from the case
        // before.
        PadsState pads;
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::Down:
                case Step::Up:
                    // Down and Up share one call, and the step's kind gives the button's new
                    // state. A repeated Down counts as one press, as the "a repeated down is one
                    // press" case expects (one Esc).
                    pads.ButtonChanged(step.pad, Button(step.button), step.kind == Step::Down);
                    break;
                case Step::Found:
                    pads.ButtonFoundDown(step.pad, Button(step.button));
                    break;
                case Step::FoundAtStart:
                    // With kAtStart a held button reads released until it is let go and pressed
                    // anew. The same button found later, without kAtStart, holds its key at once.
                    pads.ButtonFoundDown(step.pad, Button(step.button), PadsState::Found::kAtStart);
                    break;
                case Step::Unplug:
                    pads.Removed(step.pad);
                    break;
                case Step::Lost:
                    pads.FocusLost();
                    break;
                case Step::Gained:
                    pads.FocusGained();
                    break;
            }
        }
        // The hold counts across pads and buttons. In "two pads: one letting go leaves the other's
        // hold", pad 0's up leaves A held, because pad 1 still holds dpup.
        EXPECT_EQ(pads.Held(kKeyA), c.read.a);
        EXPECT_EQ(pads.Held(kKeyS), c.read.s);
        // The presses are read after all the steps, so a focus change after a press drops it, as
        // in "a change of focus drops the presses" (0 presses).
        EXPECT_EQ(pads.TakePresses(kKeyEsc), c.read.esc);
        EXPECT_EQ(pads.TakePresses(kKeyEsc), 0);  // asking takes them
    }
}

TEST(Pads, ButtonsOutsideTheTableChangeNothing) {
    PadsState pads;
    // -1 and kButtons lie on either side of the table's indices, which Button takes from 0 to
    // kButtons - 1.
    pads.ButtonChanged(0, -1, true);
    pads.ButtonChanged(0, PadsState::kButtons, true);
    for (int code : {kKeyA, kKeyS, kKeyEsc}) {
        EXPECT_FALSE(pads.Held(code));
        EXPECT_EQ(pads.TakePresses(code), 0);
    }
    // Key codes of -1 and KeyboardState::kCodes are asked as well, and they read no presses
    // either.
    EXPECT_EQ(pads.TakePresses(-1), 0);
    EXPECT_EQ(pads.TakePresses(KeyboardState::kCodes), 0);
}

}  // namespace
