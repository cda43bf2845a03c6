#pragma once

// What can still be collected: the reach table over a course's cells, and the coins that
// some way of playing from given rows touches in time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/coins.h"
#include "solver/course.h"
#include "solver/limits.h"

namespace solver {

// The reach table: for every cell, the coins that a way of playing from there that touches
// no obstacle can still collect before frame `bound`, worked out backwards from the last
// frame. A state that cannot collect every coin it lacks leads nowhere.
template <size_t W>
void BuildReach(Course& course, int bound, Vector<Coins<W>>& reach, Limits& limits) {
    const int last = std::min(course.frames, bound - 1);
    // Only the cells a way of playing from the start can reach are ever read: each of them is
    // written below, so a table used before is not cleared first (its memory already mapped,
    // a new one cleared as it grows).
    reach.resize(Cell(last + 2, 0));
    for (int row = course.Lowest(last + 1); row <= course.Highest(last + 1); ++row)
        reach[Cell(last + 1, row)] = Coins<W>();  // a frame past the last: empty
    course.LayOut(last);
    for (int f = last; f >= 0; --f) {
        for (int row = course.Lowest(f); row <= course.Highest(f); ++row) {
            Coins<W> here;
            if (f == 0 || !course.Blocked(f, row)) {
                Course::ForMoves(row, [&](int8_t, int next) {
                    here = here | reach[Cell(f + 1, next)];  // blocked: empty
                });
            }
            reach[Cell(f, row)] = here;
        }
        const auto [begin, end] = course.Touches(f);
        for (const auto* t = begin; t != end; ++t)
            for (int row = t->row; row < t->row + t->length; ++row)
                if (!course.Blocked(f, row)) reach[Cell(f, row)].Set(t->coin);
        limits.Check();
    }
}

// The coins that some way of playing from the rows given touches before frame `bound`
// without touching an obstacle first: what the reach table holds for those rows at frame 0
// (the union over them), found forwards a frame at a time with a bit a row, at a small part
// of the table's cost.
template <size_t W>
Coins<W> Touchable(Course& course, const Vector<int>& rows, int bound) {
    constexpr size_t kWords = Course::kWords;
    constexpr uint64_t kLastWord = (uint64_t{1} << (kRadii % 64)) - 1;  // rows past the last
    std::array<uint64_t, kWords> at{}, next{};
    for (int row : rows) at[static_cast<size_t>(row) / 64] |= uint64_t{1} << (row % 64);
    Coins<W> touched;
    const int last = std::min(course.frames, bound - 1);
    course.LayOut(last);
    for (int f = 1; f <= last; ++f) {
        // Each row stays, or moves a row either way (held at the bounds), then obstacles.
        const uint64_t* blocked = course.BlockedRows(f);
        uint64_t any = 0;
        for (size_t k = 0; k < kWords; ++k) {
            const uint64_t up = (at[k] << 1) | (k > 0 ? at[k - 1] >> 63 : 0);
            const uint64_t down = (at[k] >> 1) | (k + 1 < kWords ? at[k + 1] << 63 : 0);
            next[k] = (at[k] | up | down) & ~blocked[k];
            any |= next[k];
        }
        next[kWords - 1] &= kLastWord;
        if (any == 0) break;
        const auto [begin, end] = course.Touches(f);
        for (const auto* t = begin; t != end; ++t)
            for (int row = t->row; row < t->row + t->length; ++row)
                if ((next[row / 64] >> (row % 64)) & 1) touched.Set(t->coin);
        at = next;
    }
    return touched;
}

// The coins touched at each row in one frame of a course, as sets.
template <size_t W>
class RowCoins {
  public:
    void Load(const Course& course, int frame) {
        for (int row : rows_) at_[static_cast<size_t>(row)] = Coins<W>();
        rows_.clear();
        const auto [begin, end] = course.Touches(frame);
        for (const auto* t = begin; t != end; ++t) {
            for (int row = t->row; row < t->row + t->length; ++row) {
                Coins<W>& here = at_[static_cast<size_t>(row)];
                if (here == Coins<W>()) rows_.push_back(row);
                here.Set(t->coin);
            }
        }
    }
    const Coins<W>& At(int row) const { return at_[static_cast<size_t>(row)]; }

  private:
    Vector<Coins<W>> at_ = Vector<Coins<W>>(kRadii);
    Vector<int> rows_;  // those whose set is not empty
};

}  // namespace solver
