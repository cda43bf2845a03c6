// A level that can be won by construction, for bench/game_bench.py: a seeded random key plan
// (runs of random keys and lengths), the player's positions along it on an empty level, the
// coins put on positions of that path (spread over its frames, each at least a few pixels from
// the others) and obstacles at random places in the arena, each at least 40 pixels from every
// position of the path. Every position comes from the game's own rules (StartOfLevel,
// MovePlayer, PlayerPosition), and the level is played by StepRules with the plan before it is
// written: the plan must win it.
//
//   winnable-level COINS SEED LEVEL_FILE [PLAN_FILE]
//
// Prints "COINS coins, K obstacles, won by its plan in frame F". Exits 1 when it cannot place
// the coins or the plan does not win (neither should happen), 2 on wrong arguments.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/constants.h"
#include "game/plan.h"
#include "game/progression.h"
#include "game/rules.h"
#include "levels/level_file.h"

namespace {

constexpr int kCoinSpacing = 6;         // pixels between any two coins, at least
constexpr int kObstacleClearance = 40;  // pixels between an obstacle and the path, at least

// The arena in whole pixels: the box it is inscribed in, its centre and its radius.
constexpr int kArenaLow = static_cast<int>(kArenaLeft);
constexpr int kArenaHigh = static_cast<int>(kArenaLeft + kArenaSize);
constexpr Point kArenaCentre{static_cast<int32_t>(kCentre), static_cast<int32_t>(kCentre)};
constexpr int64_t kArenaRadius2 = static_cast<int64_t>(kArenaRadius * kArenaRadius);

// A seeded generator whose draws are the same with every standard library (the
// distributions of <random> are not).
class Draw {
  public:
    Draw(int coins, int seed) : rng_(0x6f72626974ULL * 1000003ULL + coins * 7919ULL + seed) {}
    int Below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }

  private:
    std::mt19937_64 rng_;
};

int64_t Distance2(Point a, int32_t x, int32_t y) {
    const int64_t dx = a.x - x, dy = a.y - y;
    return dx * dx + dy * dy;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: winnable-level COINS SEED LEVEL_FILE [PLAN_FILE]\n");
        return 2;
    }
    const int coins = std::atoi(argv[1]);
    const int seed = std::atoi(argv[2]);
    if (coins < 1 || coins > static_cast<int>(kMostPerKind)) {
        std::fprintf(stderr, "winnable-level: COINS is 1 to %zu\n", kMostPerKind);
        return 2;
    }
    Draw draw(coins, seed);

    // The key plan: runs of one key, of random lengths, for a random number of frames well
    // before the level times out (about 2000 frames). Near the centre the orbit is steered
    // outwards more often, so that the path spreads over the arena.
    const int frames = draw.Between(1600, 1900);
    Plan plan;
    GameState state = StartOfLevel(Level{});
    std::vector<Point> path;  // the player's centre in frames 1, 2, ...
    while (static_cast<int>(plan.size()) < frames) {
        int8_t key = static_cast<int8_t>(draw.Below(3) - 1);
        if (std::abs(state.Radius) < 60 && draw.Below(2) == 0)
            key = state.Radius >= 0 ? int8_t{1} : int8_t{-1};
        const int run = draw.Between(1, 60);
        for (int i = 0; i < run && static_cast<int>(plan.size()) < frames; ++i) {
            plan.push_back(key);
            if (!MovePlayer(state, InputOf(key))) {
                std::fprintf(stderr, "winnable-level: the level timed out in frame %zu\n",
                             plan.size());
                return 1;
            }
            path.push_back(PlayerPosition(state.Angle, state.Radius));
        }
    }

    // The coins: one for each of `coins` equal spans of the path's frames, on the position of
    // a frame of the span at least kCoinSpacing pixels from every coin placed so far, or else
    // of the frame nearest the span that is.
    Level level;
    const auto apart = [&](Point p) {
        for (const TCoin& coin : level.Objects)
            if (Distance2(p, coin.X, coin.Y) < kCoinSpacing * kCoinSpacing) return false;
        return true;
    };
    for (int c = 0; c < coins; ++c) {
        const int begin = c * frames / coins, end = (c + 1) * frames / coins;
        const int target = draw.Between(begin, end - 1);
        bool placed = false;
        for (int offset = 0; offset < frames && !placed; ++offset)
            for (const int f : {target + offset, target - offset})
                if (!placed && f >= 0 && f < frames && apart(path[f])) {
                    level.Objects.push_back({path[f].x, path[f].y, 0});
                    placed = true;
                }
        if (!placed) {
            std::fprintf(stderr, "winnable-level: no place for coin %d\n", c + 1);
            return 1;
        }
    }
    level.Coins = coins;

    // The obstacles: a quarter as many as the coins, anywhere in the arena but near the path.
    const int wanted = coins / 4;
    int obstacles = 0;
    for (int tries = 0; tries < 100000 && obstacles < wanted; ++tries) {
        const int32_t x = draw.Between(kArenaLow, kArenaHigh);
        const int32_t y = draw.Between(kArenaLow, kArenaHigh);
        if (Distance2(kArenaCentre, x, y) > kArenaRadius2) continue;
        bool clear = true;
        for (const Point& p : path)
            if (Distance2(p, x, y) < kObstacleClearance * kObstacleClearance) {
                clear = false;
                break;
            }
        if (!clear) continue;
        level.Objects.push_back({x, y, 1});
        ++obstacles;
    }

    // The game's rules play the plan on the level: it must be won, and in which frame.
    GameState play = StartOfLevel(level);
    size_t won = 0;
    for (size_t f = 0; f < plan.size() && won == 0; ++f) {
        const FrameEvents events = StepRules(play, InputOf(plan[f]));
        if (events.ending != Ending::None) {
            std::fprintf(stderr, "winnable-level: the plan ends the game in frame %zu\n", f + 1);
            return 1;
        }
        if (events.levelDone) won = f + 1;
    }
    if (won == 0) {
        std::fprintf(stderr, "winnable-level: the plan leaves %d coins\n", play.CoinsLeft);
        return 1;
    }
    plan.resize(won);

    const std::vector<uint8_t> bytes = EncodeLevel(level);
    if (!WriteFile(argv[3], std::string(bytes.begin(), bytes.end())) ||
        (argc == 5 && !WriteFile(argv[4], PlanToText(plan)))) {
        std::fprintf(stderr, "winnable-level: cannot write %s\n", argc == 5 ? argv[4] : argv[3]);
        return 1;
    }
    std::printf("%d coins, %d obstacles, won by its plan in frame %zu\n", coins, obstacles, won);
    return 0;
}
