// The solver's pair table against a plain working-out of the same cells: for every cell a
// way of playing from the start can be at, the sets of coins some way of playing from there
// takes before the bound (every such set, a bit a set), from which a coin, or a pair of
// coins, can be taken exactly when some set holds it.

#include "solver/pair_reach.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/constants.h"
#include "levels/level_text.h"
#include "solver/course.h"

namespace {

using solver::Cell;
using solver::Course;
using solver::kRadii;

// [cell]: bit T set when some way of playing from the cell (its own coins included) that
// touches no obstacle takes exactly the coins T before frame `bound`.
std::vector<uint32_t> TakenSets(Course& course, int bound, int coins) {
    const int last = std::min(course.frames, bound - 1);
    course.LayOut(last);
    std::vector<uint32_t> sets(Cell(last + 2, 0), 0);
    for (int row = 0; row < kRadii; ++row) sets[Cell(last + 1, row)] = 1;  // nothing more
    for (int f = last; f >= 0; --f) {
        std::vector<uint32_t> here(kRadii, 0);
        const auto [begin, end] = course.Touches(f);
        for (const auto* t = begin; t != end; ++t)
            for (int row = t->row; row < t->row + t->length; ++row)
                here[static_cast<size_t>(row)] |= 1u << t->coin;
        for (int row = course.Lowest(f); row <= course.Highest(f); ++row) {
            if (f > 0 && course.Blocked(f, row)) continue;  // no way on
            uint32_t after = 1;  // the level may end here: only this cell's coins
            Course::ForMoves(row, [&](int8_t, int next) { after |= sets[Cell(f + 1, next)]; });
            for (uint32_t t = 0; t < (1u << coins); ++t)
                if ((after >> t) & 1)
                    sets[Cell(f, row)] |= 1u << (t | here[static_cast<size_t>(row)]);
        }
    }
    return sets;
}

TEST(PairReach, SaysWhatAPlainWorkingOutOfEveryCellSays) {
    int pairsApart = 0;  // pairs whose coins can each be taken from a cell, but not both
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Coins and obstacles near the start, where the first frames can reach them.
        std::mt19937 random(seed);
        std::string text;
        const int coins = 2 + static_cast<int>(seed % 3);
        for (int i = 0; i < coins + 3; ++i) {
            const int x = static_cast<int>(kCentre) - 70 + static_cast<int>(random() % 141);
            const int y = static_cast<int>(kCentre) - 70 + static_cast<int>(random() % 141);
            text += (i < coins ? "coin " : "obstacle ") + std::to_string(x) + " " +
                    std::to_string(y) + "\n";
        }
        if (seed == 3) text = "coin 380 320\ncoin 380 320\ncoin 262 320\nobstacle 300 250\n";
        const Level level = ParseLevelText(text);
        SCOPED_TRACE(text);
        SolveOptions options;
        solver::Limits limits(options);
        Course course(level, 0.0f, kMaxRadius + kStartRadius, kMaxRadius + kStartRadius, limits);
        const int bound = 90;
        solver::PairReach table;
        table.Build(course, bound, limits);
        const std::vector<uint32_t> sets = TakenSets(course, bound, level.Coins);
        for (int f = 0; f < bound && f <= course.frames; ++f) {
            for (int row = course.Lowest(f); row <= course.Highest(f); ++row) {
                const uint32_t cell = sets[Cell(f, row)];
                for (uint32_t m = 1; m < (1u << level.Coins); ++m) {
                    if (std::popcount(m) > 2) continue;
                    bool taken = false;  // some set of the cell holds every coin of m
                    for (uint32_t t = 0; t < (1u << level.Coins); ++t)
                        taken = taken || (((cell >> t) & 1) && (t & m) == m);
                    ASSERT_EQ(table.Open(f, row, m), taken)
                        << "frame " << f << ", row " << row << ", coins " << m;
                    if (std::popcount(m) == 2 && !taken && table.Open(f, row, m & (m - 1)) &&
                        table.Open(f, row, m & ~(m & (m - 1))))
                        ++pairsApart;
                }
            }
        }
    }
    // The cases where pairs say more than single coins occur among these levels.
    EXPECT_GT(pairsApart, 0);
}

}  // namespace
