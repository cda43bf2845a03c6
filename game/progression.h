#pragma once

// How the game goes from level to level: entering a level (its objects and coins in place,
// the speed restored, the angle and radius carried over from before) and the end of the game
// after the last level. The game, the solver, the tracks and the checks all enter levels here.

#include <cstdint>

#include "game/constants.h"
#include "game/state.h"
#include "levels/level_file.h"
#include "levels/stream.h"

enum class LoadResult {
    Loaded,        // the next level is in place
    GameComplete,  // the last level was already played: the game is over
};

// Puts a level in place: its objects (coins first, then obstacles), its count of coins and the
// start speed. The level's number, the angle and the radius are left as they are.
void EnterLevel(GameState& state, Level level);

// The state in which a level is played from its first frame when it is entered with the given
// angle and radius (the game's own start by default), as level 1.
GameState StartOfLevel(const Level& level, float angle = 0.0f, int32_t radius = kStartRadius);

// Moves the game on to its next level: reads the file named after the new level number.
// Throws ReadError when the file ends before its counts are met and LevelOpenError when it
// cannot be opened; neither is caught here, and nothing read so far is undone.
[[nodiscard]] LoadResult LoadNextLevel(GameState& state, LevelFiles& files);
