#pragma once

#include <cstdint>

// One object of a level: a coin or an obstacle. A plain record; the list `Objects` owns it.
struct TCoin {
    int32_t X = 0;         // centre, window pixels from the left edge
    int32_t Y = 0;         // centre, window pixels from the top edge
    int32_t Obstacle = 0;  // 1 for an obstacle; any other value is a coin
    bool operator==(const TCoin&) const = default;
};
