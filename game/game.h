#pragma once

#include <cstdint>

#include "game/platform.h"
#include "game/state.h"
#include "levels/stream.h"

// How a frame ended. All endings of the game end the process with status 0.
enum class Ending {
    None,          // the frame completed; the game goes on
    Quit,          // Esc was pressed (the frame was shown first)
    SpeedOut,      // the orbit speed is used up: time-out
    Obstacle,      // the player touched an obstacle
    GameComplete,  // the last coin of the last level was collected
};

inline constexpr int kKeyA = 65;
inline constexpr int kKeyS = 83;
inline constexpr int kKeyEsc = 27;

inline constexpr int kWindowSize = 640;
inline constexpr double kCentre = 320.0;
inline constexpr int32_t kStartRadius = 15;
inline constexpr int32_t kMaxRadius = 294;
inline constexpr int kContactDistance = 26;
inline constexpr float kSpeedLoss = 0.001f;

// The player's centre for the given orbit angle (degrees) and signed radius.
struct Point {
    int32_t x;
    int32_t y;
};
Point PlayerPosition(float angle, int32_t radius);

// Whether an object centred at (x, y) touches the player centred at `player`.
bool InContact(Point player, int32_t x, int32_t y);

// One frame's motion: steers the radius by `radiusStep` (-1, 0 or +1), turns the angle by the
// speed and lets the speed decay. Returns false when the speed has run out, which ends the
// game; otherwise undoes a step that took the radius past its bound.
bool MoveOrbit(float& angle, float& speed, int32_t& radius, int32_t radiusStep);

// Opens the window, sets the starting state and loads the first level.
void StartGame(GameState& state, Platform& platform, LevelFiles& files);

// One frame up to the moment it is presented: draws the arena, steers, moves the player,
// draws and tests every object, and advances the level when its last coin is taken.
// Returns the ending that stopped the frame, or Ending::None.
Ending StepFrame(GameState& state, Platform& platform, LevelFiles& files);

// The whole game: StartGame, then frames until one of the endings. Read and open errors of
// the level files propagate as exceptions.
Ending RunGame(GameState& state, Platform& platform, LevelFiles& files);
