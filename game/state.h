#pragma once

#include <cstdint>
#include <vector>

#include "levels/coin.h"

// Everything the game remembers for the whole run, with its values before the game starts.
struct GameState {
    int32_t Level = 0;           // 1 or 2 once a level is loaded
    std::vector<TCoin> Objects;  // coins first, then obstacles, each group in file order
    int32_t CoinsLeft = 0;
    float Angle = 0.0f;  // degrees; never reduced modulo 360
    float Speed = 0.0f;  // degrees per frame
    int32_t Radius = 0;  // signed orbit radius in pixels
};
