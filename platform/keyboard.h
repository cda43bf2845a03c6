#pragma once

#include <array>
#include <string_view>

#include "game/constants.h"

// The keys the game knows, the one table every platform reads: the game's code
// (game/constants.h) and the key's name as the browser's KeyboardEvent.key and X's keysym
// names give it, with the character it types, which is SDL's keycode for it. Names and SDL's
// keycodes follow the keyboard layout, as the game's codes do (an AZERTY player's A key is
// "a").
struct GameKey {
    int code;
    std::string_view name;
    char typed;
};
inline constexpr GameKey kGameKeys[] = {
    {kKeyA, "a", 'a'},
    {kKeyS, "s", 's'},
    {kKeyEsc, "Escape", '\x1b'},
};

// The game's code for a key by its name ("A", typed with Shift, is "a"), or -1.
constexpr int GameKeyNamed(std::string_view name) {
    for (const GameKey& key : kGameKeys) {
        if (key.name == name) return key.code;
        if (name.size() == 1 && key.name.size() == 1 && name[0] == key.name[0] - 'a' + 'A')
            return key.code;
    }
    return -1;
}

// The game's code for the key that types `typed` (an SDL keycode), or -1.
constexpr int GameKeyTyping(int typed) {
    for (const GameKey& key : kGameKeys)
        if (key.typed == typed) return key.code;
    return -1;
}

// The keyboard as the game sees it, fed with key events: which keys are held, and how many
// times each went down since it was last asked. Auto-repeat does not count as a press, and a
// change of focus forgets every held key and every press. A key still held when the focus
// comes back reads as released until it is let go and pressed anew, whatever the window
// system sends for it meanwhile.
class KeyboardState {
  public:
    static constexpr int kCodes = 256;

    // An auto-repeat of a key that reads as released (it was held through a change of
    // focus) leaves it released: it must be let go and pressed anew.
    void KeyPressed(int code, bool repeat) {
        if (!Valid(code) || (repeat && !held_[code]) || heldThrough_[code]) return;
        held_[code] = true;
        if (!repeat) ++presses_[code];
    }
    void KeyReleased(int code) {
        if (!Valid(code)) return;
        held_[code] = false;
        heldThrough_[code] = false;
    }
    void FocusChanged() {
        held_.fill(false);
        presses_.fill(0);
        heldThrough_.fill(false);
    }
    // The key was down at the change of focus itself (the window system says so): its
    // presses, auto-repeat among them, do not count until it has been released. Only the
    // state at that moment marks a key: a key pressed after the return is a press, however
    // soon the game asks.
    void HeldThroughFocusChange(int code) {
        if (Valid(code)) heldThrough_[code] = true;
    }
    // The window system says the key is up now. Its release may never arrive as an event
    // (SDL drops the release of a key it let go of itself when the focus left), so this
    // too ends its being held through a change of focus: a new press counts at once.
    void SeenUp(int code) {
        if (Valid(code)) heldThrough_[code] = false;
    }
    bool AnyHeldThrough() const {
        for (bool marked : heldThrough_)
            if (marked) return true;
        return false;
    }

    bool Held(int code) const { return Valid(code) && held_[code]; }
    int TakePresses(int code) {
        if (!Valid(code)) return 0;
        const int n = presses_[code];
        presses_[code] = 0;
        return n;
    }

  private:
    static bool Valid(int code) { return code >= 0 && code < kCodes; }
    std::array<bool, kCodes> held_{};
    std::array<int, kCodes> presses_{};
    std::array<bool, kCodes> heldThrough_{};
};
