#include "levels/loader.h"

#include <string>

LoadResult LoadNextLevel(GameState& state, LevelFiles& files) {
    if (state.Level == kLastLevel) return LoadResult::GameComplete;
    state.Level += 1;
    state.Objects = {};  // the previous level's records go with their list

    std::unique_ptr<ByteStream> file = files.Open(std::to_string(state.Level));
    state.CoinsLeft = file->ReadByte();
    const int obstacles = file->ReadByte();
    for (int i = state.CoinsLeft; i > 0; --i) {
        TCoin coin;
        coin.X = file->ReadShort();
        coin.Y = file->ReadShort();
        state.Objects.push_back(coin);
    }
    for (int i = obstacles; i > 0; --i) {
        TCoin obstacle;
        obstacle.X = file->ReadShort();
        obstacle.Y = file->ReadShort();
        obstacle.Obstacle = 1;
        state.Objects.push_back(obstacle);
    }
    file->Close();  // bytes after the last entry are never read

    state.Speed = 2.0f;
    return LoadResult::Loaded;
}
