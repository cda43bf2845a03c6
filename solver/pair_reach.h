#pragma once

// The pair table: for every cell, which coins and which pairs of coins some way of playing
// from there can still collect before a bound frame.

#include <cstddef>
#include <cstdint>

#include "solver/course.h"
#include "solver/limits.h"

namespace solver {

// For a level of up to 16 coins: a bit a coin and a bit a pair of coins for every cell
// (frame, row), set when some way of playing from that cell that touches no obstacle takes
// that coin, or both coins of that pair (in either order, or in one frame), before frame
// `bound`. A state lacking coins M can only be won in time if every coin of M and every pair
// of M has its bit set at its cell: a test no weaker than the reach table's, and stronger
// where two coins can each be reached from a cell but not both in time (one is taken on the
// way up, the other on the way down, and there is no time for both).
//
// Worked out backwards from the last frame: a cell's bits are those of its three
// successors; and where it touches coins H, every coin of H, and every pair of a coin of H
// with a coin taken here or after (the cell's coins then).
class PairReach {
  public:
    static constexpr int kMostCoins = 16;

    void Build(Course& course, int bound, Limits& limits);
    // Frees the table: no pruning.
    void Clear();
    bool Built() const { return !table_.empty(); }
    // Whether the table says something of `frame`.
    bool Covers(int frame) const { return Built() && frame <= last_ + 1; }
    size_t Bytes() const { return BytesOf(table_) + BytesOf(need_) + BytesOf(touching_); }

    // Whether some way of playing from (frame, row) may still take every coin of `missing`
    // (a bit a coin) before the bound, as far as single coins and pairs tell.
    bool Open(int frame, int row, uint32_t missing) const {
        const uint64_t* cell = &table_[Cell(frame, row) * words_];
        const uint64_t* need = &need_[static_cast<size_t>(missing) * words_];
        for (size_t k = 0; k < words_; ++k)
            if (need[k] & ~cell[k]) return false;
        return true;
    }

  private:
    size_t Pair(int i, int j) const;  // the bit of the pair {i, j}, i < j
    void Bits(int coins);

    int coins_ = -1;
    size_t words_ = 0;
    int last_ = -1;              // the last frame worked out
    Vector<uint64_t> table_;     // [cell * words_ + k]
    Vector<uint64_t> need_;      // [coins M * words_ + k]: the bits M needs set
    Vector<uint64_t> touching_;  // [coin * words_ + k]: the coin's bit and those of its pairs
    Vector<uint16_t> here_ = Vector<uint16_t>(kRadii);  // the coins touched at each row
    Vector<int> rows_;                                  // the rows of here_ not empty
};

}  // namespace solver
