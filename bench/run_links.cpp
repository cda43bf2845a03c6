// How long a run's link gets: the shipped game won with the solver's plan, and the longest
// game there can be, with the keys changing every frame (a character a frame, the most the
// keys' runs take). Both runs are replayed and must fit before they are measured.
//   bench/run-links LEVEL1 LEVEL2   (the shipped level files: build/1 build/2)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/progression.h"
#include "game/rules.h"
#include "game/run.h"
#include "levels/level_file.h"
#include "solver/solver.h"

namespace {

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Fits(const Run& run, const char* what) {
    const RunReplay replay = ReplayRun(run);
    if (!replay.fits) std::fprintf(stderr, "%s does not fit: %s\n", what, replay.problem.c_str());
    return replay.fits;
}

int32_t Steered(const Plan& plan) {
    int32_t radius = kStartRadius;
    for (int8_t step : plan) radius = SteeredRadius(radius, InputOf(step));
    return radius;
}

// Keys that change every frame, `frames` of them, from the game's start: A, - (widening a
// pixel each two frames) up to `low`, then A, -, S, - (between low + 1 and low).
Plan Changing(int32_t low, size_t frames) {
    Plan plan;
    while (plan.size() + 1 < frames && Steered(plan) < low) plan.insert(plan.end(), {1, 0});
    static constexpr int8_t kHover[] = {1, 0, -1, 0};
    for (size_t k = 0; plan.size() < frames; ++k) plan.push_back(kHover[k % 4]);
    return plan;
}

// The longest game: level 1 won in the last frame a level can be won in (the one before its
// speed runs out), level 2 played until its speed runs out, the keys changing every frame.
// Level 1's one coin lies just past the outermost orbit, where the player stands in that
// frame: touched from the outermost radius, not from the one inside it, which the keys keep
// to until that last frame.
bool Longest(Run& run) {
    float angle = 0.0f, speed = kStartSpeed;
    size_t out = 0;  // the frame the speed runs out in
    float last = 0.0f;
    for (size_t frame = 1; out == 0; ++frame) {
        last = angle;
        if (!TurnOrbit(angle, speed)) out = frame;
    }
    const Point outer = PlayerPosition(last, kMaxRadius),
                inner = PlayerPosition(last, kMaxRadius - 1);
    Level one;
    for (int32_t dx = -kContactDistance; dx <= kContactDistance && one.Objects.empty(); ++dx)
        for (int32_t dy = -kContactDistance; dy <= kContactDistance && one.Objects.empty(); ++dy) {
            const int32_t x = outer.x + dx, y = outer.y + dy;
            if (x >= 0 && y >= 0 && InContact(outer, x, y) && !InContact(inner, x, y) &&
                !InContact(PlayerPosition(last, kMaxRadius - 2), x, y))
                one.Objects.push_back(TCoin{x, y, 0});
        }
    if (one.Objects.empty()) return false;
    one.Coins = 1;
    Level two = one;  // a coin out of every orbit's reach: the speed runs out
    two.Objects[0] = TCoin{3 * kWindowSize, 3 * kWindowSize, 0};
    run.levels[0] = EncodeLevel(one);
    run.levels[1] = EncodeLevel(two);
    // Level 1: up to two pixels inside the outermost orbit and held there; then, ending at
    // that radius with a key unlike the one before, A, - and A: out in the last frame.
    Plan keys = Changing(kMaxRadius - 2, out - 5);
    for (int8_t step : {int8_t{-1}, int8_t{0}})
        if (step != keys.back() && Steered(keys) + step == kMaxRadius - 2) {
            keys.push_back(step);
            break;
        }
    keys.insert(keys.end(), {1, 0, 1});
    if (keys.size() != out - 1 || Steered(keys) != kMaxRadius) return false;
    run.plans[0] = keys;
    run.plans[1] = Changing(0, out);  // A, -, S, - throughout
    run = WithPlayedEnding(run);
    return run.ending == Ending::SpeedOut && run.frame == 2 * out - 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: run-links LEVEL1 LEVEL2\n");
        return 2;
    }
    Run shipped;
    Level levels[2];
    for (int i = 0; i < 2; ++i) {
        shipped.levels[i] = ReadFile(argv[i + 1]);
        levels[i] = DecodeLevel(shipped.levels[i]);
    }
    SolveOptions options;
    options.timeLimit = kDefaultTimeLimit;
    const GameResult solved = SolveGame(levels[0], levels[1], options);
    if (solved.status != SolveResult::Won) return 1;
    shipped.plans[0] = solved.plans[0];
    shipped.plans[1] = solved.plans[1];
    shipped = WithPlayedEnding(shipped);
    if (!Fits(shipped, "the shipped game")) return 1;
    std::printf("the shipped game, %zu frames: %zu characters after the \"#\"\n", shipped.frame,
                RunFragment(shipped).size());

    Run longest;
    if (!Longest(longest) || !Fits(longest, "the longest game")) return 1;
    for (size_t i = 1; i < longest.plans[0].size(); ++i)
        if (longest.plans[0][i] == longest.plans[0][i - 1]) return 1;
    std::printf("the longest game, %zu frames (level 1 won in frame %zu): %zu characters\n",
                longest.frame, longest.plans[0].size(), RunFragment(longest).size());
    Run largest = longest;  // the same keys with the largest level files there can be
    for (auto& level : largest.levels) level.assign(kLargestLevelFile, 0);
    std::printf("with level files of %zu bytes each: %zu characters\n", kLargestLevelFile,
                RunFragment(largest).size());
    return 0;
}
