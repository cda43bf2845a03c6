#pragma once

#include "game/state.h"
#include "levels/stream.h"

enum class LoadResult {
    Loaded,        // the next level is in place
    GameComplete,  // the last level was already played: the game is over
};

// Moves the game on to its next level: reads the file named after the new level number.
// Throws ReadError when the file ends before its counts are met and LevelOpenError when it
// cannot be opened; neither is caught here, and nothing read so far is undone.
[[nodiscard]] LoadResult LoadNextLevel(GameState& state, LevelFiles& files);
