/*
 * Puts levels into the GameState. LoadNextLevel raises the level number, reads the file of that
 * number and hands it to EnterLevel. StartOfLevel uses EnterLevel to build a level-1 state.
 */
#include "game/progression.h"

#include <string>
#include <utility>

void EnterLevel(GameState& state, Level level) {
    state.Objects = std::move(level.Objects);
    state.CoinsLeft = level.Coins;
    state.Speed = kStartSpeed;
}

GameState StartOfLevel(const Level& level, float angle, int32_t radius) {
    GameState state;
    state.Level = 1;
    state.Angle = angle;
    state.Radius = radius;
    EnterLevel(state, level);
    return state;
}

LoadResult LoadNextLevel(GameState& state, LevelFiles& files) {
    // Once level 2 is in place, the next call ends the game and leaves the state untouched.
    if (state.Level == kLastLevel) return LoadResult::GameComplete;
    state.Level += 1;
    state.Objects = {};  // the previous level's records go with their list

    std::unique_ptr<ByteStream> file = files.Open(std::to_string(state.Level));
    Level level = ReadLevel(*file);
    file->Close();  // bytes after the last entry are never read
    EnterLevel(state, std::move(level));
    return LoadResult::Loaded;
}
