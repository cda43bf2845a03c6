#pragma once

// The level file, the one format the game and the level maker's tools share:
//   1 byte   C, the number of coins (0-255)
//   1 byte   K, the number of obstacles (0-255)
//   4 x C    the coins: X then Y, each an unsigned 16-bit little-endian value
//   4 x K    the obstacles, the same way
// Bytes after the last entry are never read.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "levels/coin.h"
#include "levels/stream.h"

// A level's objects as the game lists them: coins first, then obstacles, each group in
// file order.
struct Level {
    std::vector<TCoin> Objects;
    int32_t Coins = 0;  // the first Coins entries of Objects are the coins
    bool operator==(const Level&) const = default;
};

inline constexpr size_t kMostPerKind = 255;  // each count is one byte

// The bytes a level file needs for its counts.
constexpr size_t LevelFileSize(size_t coins, size_t obstacles) {
    return 2 + 4 * (coins + obstacles);
}
inline constexpr size_t kLargestLevelFile = LevelFileSize(kMostPerKind, kMostPerKind);

// Reads one level: the two counts, then exactly the entries they announce. Throws ReadError
// when the stream ends first.
Level ReadLevel(ByteStream& in);

// The level in the file format. Objects must list the coins first, at most 255 of each.
std::vector<uint8_t> EncodeLevel(const Level& level);

// A level file's fault, as the tools report it.
class LevelFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decodes a whole level file held in memory with ReadLevel. Throws LevelFileError naming the
// length ("ends after 9 bytes; its counts need 10") when it is too short; `trailing`
// receives the number of bytes after the last entry.
Level DecodeLevel(const std::vector<uint8_t>& bytes, size_t* trailing = nullptr);
