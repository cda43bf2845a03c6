#include "levels/loader.h"

#include <string>

#include "game/constants.h"
#include "levels/level_file.h"

LoadResult LoadNextLevel(GameState& state, LevelFiles& files) {
    if (state.Level == kLastLevel) return LoadResult::GameComplete;
    state.Level += 1;
    state.Objects = {};  // the previous level's records go with their list

    std::unique_ptr<ByteStream> file = files.Open(std::to_string(state.Level));
    Level level = ReadLevel(*file);
    file->Close();  // bytes after the last entry are never read

    state.Objects = std::move(level.Objects);
    state.CoinsLeft = level.Coins;
    state.Speed = kStartSpeed;
    return LoadResult::Loaded;
}
