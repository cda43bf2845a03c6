#pragma once

// The rules of one frame as plain functions of the state and the frame's input. The game,
// the solver, the tests and the fuzzers all step the same functions; drawing and the
// platform are not involved.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/constants.h"
#include "game/state.h"

// What the player does in one frame: the keys A and S, held or not. Live play reads it from
// the keyboard; tests, plans and fuzzers make it up.
struct FrameInput {
    bool a = false;  // A held: the orbit widens
    bool s = false;  // S held: the orbit narrows
    bool operator==(const FrameInput&) const = default;
};

// How a frame ended. Every ending of the game ends the process with status 0.
enum class Ending {
    None,          // the frame completed; the game goes on
    Quit,          // Esc was pressed (the frame was shown first)
    SpeedOut,      // the orbit speed is used up: time-out
    Obstacle,      // the player touched an obstacle
    GameComplete,  // the last coin of the last level was collected
};

// The ending's one name, by which the tests and the browser's page know it: "none", "quit",
// "speed-out", "obstacle", "game-complete".
const char* EndingName(Ending ending);

// The player's centre for the given orbit angle (degrees) and signed radius.
struct Point {
    int32_t x;
    int32_t y;
};
Point PlayerPosition(float angle, int32_t radius);

// Whether an object centred at (x, y) touches the player centred at `player`.
bool InContact(Point player, int32_t x, int32_t y);

// What touching an object means: nothing, a coin taken, or the end of the game.
enum class Touch { None, Coin, Obstacle };
Touch TouchOf(Point player, const TCoin& object);

// The radius after one frame of steering: A adds a pixel, S takes one off, both cancel,
// and a step past the bound is not taken.
int32_t SteeredRadius(int32_t radius, FrameInput input);

// Turns the angle by the speed, then lets the speed decay, each in single precision.
// Returns false when the speed has run out: the game ends in that frame.
bool TurnOrbit(float& angle, float& speed);

// Steers and turns the player's orbit; false when the speed has run out.
bool MovePlayer(GameState& state, FrameInput input);

// The objects the player touches where it now stands, taken in list order, as the rules
// pass over them: a touched obstacle ends the pass, so `reached` counts the objects the
// pass came to (all of them, or up to and including that obstacle).
struct Contacts {
    size_t reached = 0;
    bool obstacle = false;
    std::vector<size_t> coins;  // indices into Objects of the coins touched, ascending
};
Contacts FindContacts(const GameState& state);

// Removes the touched coins from Objects and counts them off CoinsLeft.
void TakeCoins(GameState& state, const Contacts& contacts);

// What one frame did.
struct FrameEvents {
    Ending ending = Ending::None;  // None, SpeedOut or Obstacle
    int coinsTaken = 0;
    bool levelDone = false;  // CoinsLeft reached 0: the next level is due
};

// One frame of the rules: moves the player, then resolves contact. `show(state, contacts)`
// is called in between, once the player has moved and before any coin is taken: that is
// the moment a frame pictures (a coin is seen in the frame that takes it). It is not called
// in a frame whose speed runs out.
template <typename Show>
FrameEvents StepRules(GameState& state, FrameInput input, Show&& show) {
    FrameEvents events;
    if (!MovePlayer(state, input)) {
        events.ending = Ending::SpeedOut;
        return events;
    }
    const Contacts contacts = FindContacts(state);
    show(static_cast<const GameState&>(state), contacts);
    TakeCoins(state, contacts);
    events.coinsTaken = static_cast<int>(contacts.coins.size());
    if (contacts.obstacle)
        events.ending = Ending::Obstacle;
    else
        events.levelDone = state.CoinsLeft == 0;
    return events;
}

// The same, for everything that does not draw.
inline FrameEvents StepRules(GameState& state, FrameInput input) {
    return StepRules(state, input, [](const GameState&, const Contacts&) {});
}
