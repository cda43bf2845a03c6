#pragma once

#include <array>
#include <iterator>
#include <map>

#include "platform/gamepad.h"
#include "platform/keyboard.h"

// The controllers as the game sees them, fed with their buttons' changes: which of the game's
// keys their buttons (platform/gamepad.h) hold, and how many times each key's buttons went
// down since it was last asked. Every button of every pad is held on its own: a key is held
// while any button standing for it is held on any pad, so that two pads, or two buttons of one
// pad, steer as one keyboard does; one letting go does not release another's hold.
//
// The focus rules are the keyboard's (platform/keyboard.h): a change of focus forgets every
// press and every hold; a button down at the change, or pressed while the window has no
// focus, reads as released until it is let go and pressed anew. A pad that goes away lets go
// of its buttons; one plugged in during the game holds what it holds, one there as the game
// started holds nothing until pressed anew.
class PadsState {
  public:
    static constexpr int kButtons = static_cast<int>(std::size(kPadButtons));

    // Button `button` (an index into kPadButtons) of pad `pad` is down or up now. The pads
    // are followed while the window has no focus too, so that a return of the focus knows
    // which buttons are down.
    void ButtonChanged(int pad, int button, bool down) {
        if (button < 0 || button >= kButtons) return;
        Button& b = pads_[pad][button];
        if (b.down == down) return;
        b.down = down;
        if (!down) {
            b.heldThrough = false;
        } else if (!focused_) {
            b.heldThrough = true;
        } else {
            ++presses_[Code(button)];
        }
    }
    // How a pad came to be found: plugged in during the game, or there as the game started.
    enum class Found { kPluggedIn, kAtStart };
    // The button was down when the pad was found. Plugged in during the game, it holds its key
    // (a player who plugs in a pad with a button down means it); but it was not pressed
    // before the game's eyes, so Back held so is no press of Esc. A pad there as the game
    // started is held as a key is at the start: released until let go and pressed anew, so
    // that a button held before the game (a pad resting on it) does not steer.
    void ButtonFoundDown(int pad, int button, Found how = Found::kPluggedIn) {
        if (button < 0 || button >= kButtons) return;
        pads_[pad][button] = {true, !focused_ || how == Found::kAtStart};
    }
    // The pad is gone: its buttons are let go.
    void Removed(int pad) { pads_.erase(pad); }

    void FocusLost() { FocusChanged(false); }
    void FocusGained() { FocusChanged(true); }

    bool Held(int code) const {
        for (const auto& [pad, buttons] : pads_)
            for (int i = 0; i < kButtons; ++i)
                if (Code(i) == code && buttons[i].down && !buttons[i].heldThrough) return true;
        return false;
    }
    int TakePresses(int code) {
        if (code < 0 || code >= KeyboardState::kCodes) return 0;
        const int n = presses_[code];
        presses_[code] = 0;
        return n;
    }

  private:
    struct Button {
        bool down = false;         // as the pad last said
        bool heldThrough = false;  // down at a change of focus or pressed without it
    };
    static int Code(int button) { return kPadButtons[button].code; }

    void FocusChanged(bool focused) {
        focused_ = focused;
        presses_.fill(0);
        for (auto& [pad, buttons] : pads_)
            for (Button& b : buttons)
                if (b.down) b.heldThrough = true;
    }

    bool focused_ = true;  // the window starts with the focus, or gets it before anyone plays
    std::map<int, std::array<Button, kButtons>> pads_;  // by the pad's number
    std::array<int, KeyboardState::kCodes> presses_{};
};
