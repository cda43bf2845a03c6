/*
 * Builds a table, backwards from the last frame, giving each cell the coins, and the pairs of
 * coins, that one way of playing from that cell can still touch. Each cell holds words_ words of
 * bits: one bit per coin, then one bit per pair. Bits lays out the per-coin masks (touching_) and
 * the per-set masks (need_) for a coin count. Build calls Bits, then ORs each cell's successors
 * into it and adds the bits earned by the coins touched at that cell. Clear frees the table.
 */
#include "solver/pair_reach.h"

#include <algorithm>
#include <bit>

namespace solver {

// Bits 0 to coins-1 stand for the coins and the pairs follow, so with 4 coins (0,1) is bit 4 and
// (1,2) is 4 + 3 + 0 = 7. The caller passes i < j.
size_t PairReach::Pair(int i, int j) const {
    // Pairs in order (0,1), (0,2), ..., (1,2), ...: i's pairs begin after those of 0..i-1.
    const int before = i * coins_ - i * (i + 1) / 2;
    return static_cast<size_t>(coins_ + before + (j - i - 1));
}

void PairReach::Bits(int coins) {
    // The masks are recomputed only when the coin count changes. With 4 coins there are 4 + 6 = 10
    // bits, held in one word.
    if (coins == coins_) return;
    coins_ = coins;
    const size_t bits = static_cast<size_t>(coins + coins * (coins - 1) / 2);
    words_ = std::max<size_t>(1, (bits + 63) / 64);
    const auto set = [&](uint64_t* words, size_t bit) {
        words[bit / 64] |= uint64_t{1} << (bit % 64);
    };
    touching_.assign(static_cast<size_t>(coins) * words_, 0);
    for (int i = 0; i < coins; ++i) {
        uint64_t* t = &touching_[static_cast<size_t>(i) * words_];
        set(t, static_cast<size_t>(i));
        for (int j = 0; j < coins; ++j)
            if (j != i) set(t, Pair(std::min(i, j), std::max(i, j)));
    }
    // need_[M]: need_[M without its lowest coin i], i, and i's pairs with the rest of M.
    const size_t sets = size_t{1} << coins;
    need_.assign(sets * words_, 0);
    // Each set extends the smaller set without its lowest coin, which is filled earlier. For
    // example, m = 0b0110 copies need_[0b0100] (bit 2), then adds bit 1 and pair bit 7.
    for (size_t m = 1; m < sets; ++m) {
        const int i = std::countr_zero(m);
        const size_t rest = m & (m - 1);
        uint64_t* need = &need_[m * words_];
        std::copy_n(&need_[rest * words_], words_, need);
        set(need, static_cast<size_t>(i));
        for (size_t r = rest; r != 0; r &= r - 1) set(need, Pair(i, std::countr_zero(r)));
    }
}

void PairReach::Clear() {
    table_ = Vector<uint64_t>();
    last_ = -1;
}

void PairReach::Build(Course& course, int bound, Limits& limits) {
    Bits(course.coins);
    // Frames are filled from last_ down to 0, and each frame reads the one after it.
    last_ = std::min(course.frames, bound - 1);
    table_.assign(Cell(last_ + 2, 0) * words_, 0);  // a frame past the last: empty
    course.LayOut(last_);
    Vector<uint64_t> touching(words_);
    for (int f = last_; f >= 0; --f) {
        // Only the rows marked in the previous frame are cleared, not every row.
        for (int row : rows_) here_[static_cast<size_t>(row)] = 0;
        rows_.clear();
        const auto [begin, end] = course.Touches(f);
        for (const auto* t = begin; t != end; ++t) {
            if (t->coin >= coins_) continue;
            for (int row = t->row; row < t->row + t->length; ++row) {
                uint16_t& here = here_[static_cast<size_t>(row)];
                if (here == 0) rows_.push_back(row);
                here = static_cast<uint16_t>(here | 1u << t->coin);
            }
        }
        for (int row = course.Lowest(f); row <= course.Highest(f); ++row) {
            uint64_t* cell = &table_[Cell(f, row) * words_];
            // Frame 0's cells are filled even where blocked.
            if (f > 0 && course.Blocked(f, row)) continue;  // blocked: empty
            Course::ForMoves(row, [&](int8_t, int next) {
                const uint64_t* after = &table_[Cell(f + 1, next) * words_];
                for (size_t k = 0; k < words_; ++k) cell[k] |= after[k];
            });
            const uint32_t h = here_[static_cast<size_t>(row)];
            if (h == 0) continue;
            // The coins taken here or after: those after, and these.
            const uint32_t coins =
                static_cast<uint32_t>(cell[0] & ((uint64_t{1} << coins_) - 1)) | h;
            std::fill(touching.begin(), touching.end(), 0);
            for (uint32_t r = h; r != 0; r &= r - 1) {
                const uint64_t* t = &touching_[static_cast<size_t>(std::countr_zero(r)) * words_];
                for (size_t k = 0; k < words_; ++k) touching[k] |= t[k];
            }
            const uint64_t* need = &need_[static_cast<size_t>(coins) * words_];
            // Sets the bits of the coins touched here, and of every pair joining one of them with
            // a coin taken here or after. A pair bit therefore means one way of playing from this
            // cell touches both coins.
            for (size_t k = 0; k < words_; ++k) cell[k] |= need[k] & touching[k];
        }
        // Checked once per frame; this throws Interrupted when a bound or a stop is reached.
        limits.Check();
    }
}

}  // namespace solver
