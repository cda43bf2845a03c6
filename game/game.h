#pragma once

// The game on a platform: reading the keys, drawing, the level files and the loop. The rules
// themselves are in game/rules.h.

#include <functional>

#include "game/input.h"
#include "game/platform.h"
#include "game/rules.h"
#include "game/state.h"
#include "levels/stream.h"

// Opens the window, sets the starting state and loads the first level.
void StartGame(GameState& state, Platform& platform, LevelFiles& files);

// One frame up to the moment it is presented: draws the arena, takes the frame's keys from
// `input`, moves the
// player, draws the player and the objects as the rules pass over them, takes the coins
// touched and advances the level when its last coin is taken. Returns the ending that
// stopped the frame, or Ending::None.
Ending StepFrame(GameState& state, Platform& platform, LevelFiles& files, InputSource& input);

// The end of a frame that goes on: presents it (paced), clears the back buffer and asks
// whether Esc was pressed. True when it was: the game ends, the frame shown.
bool EndFrame(Platform& platform);

// The whole game: StartGame, then frames with the keys `input` gives until one of the
// endings. Read and open errors of the level files propagate as exceptions. `started`, when
// given, is called once the first level is loaded.
Ending RunGame(GameState& state, Platform& platform, LevelFiles& files, InputSource& input,
               const std::function<void()>& started = {});

// The whole game with the player at the keyboard.
inline Ending RunGame(GameState& state, Platform& platform, LevelFiles& files) {
    LiveInput keyboard;
    return RunGame(state, platform, files, keyboard);
}
