#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/constants.h"
#include "game/plan.h"
#include "levels/level_file.h"

// How far a search has come, for a caller that shows it (a terminal, a browser editor).
struct SolveProgress {
    int frame = 0;          // the frame the search for the shortest plan has reached
    size_t states = 0;      // states kept so far, over every part of the search
    double seconds = 0.0;   // since the search began
    size_t bestFrames = 0;  // the frames of the best winning plan found so far; 0: none yet
};

// How long `orbit-level solve` (and the level editor) searches a level, or the whole game,
// unless told otherwise, in seconds.
inline constexpr double kDefaultTimeLimit = 10.0;

struct SolveOptions {
    float angle = 0.0f;             // Angle when the level is loaded
    int32_t radius = kStartRadius;  // Radius when the level is loaded
    // Bounds on the work: the states kept over the whole search, and the seconds it may take
    // (0: no bound on the time). Past either the search stops and returns what it knows.
    size_t maxStates = 40'000'000;
    double timeLimit = 0.0;
    // The memory the search may hold, in bytes, resident: every allocation of its containers
    // (its states, the level laid out, its reach tables), counted as it is made, and 32 MiB
    // kept for the program itself and the allocator's slack. An allocation that would pass
    // it is not made: the search stops as when memory runs out.
    size_t maxMemory = size_t{320} << 20;
    // Called from the searching thread after every frame of the search with how far it
    // has come. The time limit, too, is kept within a few milliseconds.
    std::function<void(const SolveProgress&)> progress;
    // When set to true, from any thread or a signal handler, the search stops soon (within a
    // few milliseconds, also in the middle of a frame's work) and returns what it knows.
    const std::atomic<bool>* stop = nullptr;
    // The states the search for the shortest plan may keep before it lays out the reach
    // table and runs the beam: small levels are answered without either.
    size_t quickStates = 500'000;
    // The width of the beam that looks for a first winning plan when the search for the
    // shortest one grows large (0: no beam); for measuring what it is worth.
    size_t beamWidth = 1024;
};

struct SolveResult {
    enum Status { Won, NoPlan, GaveUp } status = NoPlan;
    // When won: whether no shorter plan exists. A plan that is not proven shortest is what
    // the search had found when a bound or a stop ended it.
    bool proven = true;
    // What ended the search early, if anything: a plan not proven shortest, or GaveUp.
    enum Limit { None, States, Time, Memory, Stopped } limit = None;
    Plan plan;           // when won: one entry per frame, the last one the frame of the win
    float angle = 0.0f;  // when won: Angle and Radius that the next level starts with
    int32_t radius = 0;
    size_t states = 0;            // states kept over the whole search
    bool blockedAtStart = false;  // every move of the first frame touches an obstacle
    // When there is no plan because a coin can be touched by no way of playing at all that
    // avoids the obstacles in time: its index in the level's Objects; -1 otherwise.
    int unreachableCoin = -1;
};

// Searches frame by frame for the shortest plan that collects every coin without touching an
// obstacle before the level times out. It steps the game's own rules: the orbit's turn,
// the steering, the player's position and what touching an object means.
SolveResult SolveLevel(const Level& level, const SolveOptions& options = {});

// The whole game: level 1 from the start given, then level 2 from wherever and whenever
// level 1 is won (the angle level 2 starts with follows from the frame of that win, its
// radius from the keys).
struct GameResult {
    // Won: `plans` win the game, with the fewest frames over both levels when proven.
    // NoPlan: no way of playing wins both levels (see `first` and the fields below for why).
    // GaveUp: a bound, memory or a stop ended the search before either was known.
    SolveResult::Status status = SolveResult::NoPlan;
    bool proven = true;
    SolveResult::Limit limit = SolveResult::None;
    Plan plans[2];                  // when won: level 1's keys, then level 2's
    float angle[2] = {0.0f, 0.0f};  // when won: Angle and Radius each level starts with,
    int32_t radius[2] = {0, 0};     // level 2's from where level 1's plan leaves the player
    float endAngle = 0.0f;          // when won: where level 2's plan leaves the player
    int32_t endRadius = 0;
    size_t states = 0;  // states kept over every part of the search
    // Level 1 searched alone from the start: its verdict stands for the game when it has no
    // plan or its search gave up.
    SolveResult first;
    // When level 2 cannot be won after level 1: the first and last frames in which level 1
    // can be won, and what stops level 2 from every one of those wins, where that is one
    // thing: every first move touches an obstacle, or a coin no way of playing reaches.
    int firstWin = 0, lastWin = 0;
    // How far level 2 was searched when the search gave up: from where level 1's shortest
    // plan leaves the player (None: not at all, a bound having been spent on level 1; Part: a
    // bound ended that search; Whole: it found no plan), and whether the search of the game
    // went on to level 2 after some other way of winning level 1.
    enum Searched { None, Part, Whole } secondSearched = None;
    bool gameReachedSecond = false;
    bool secondBlockedAtStart = false;
    int secondUnreachableCoin = -1;

    // Where the states went, for measuring the search; the parts add up to `states`. Level 1
    // searched alone, then level 2 from where that plan leaves the player; then the game's own
    // search: its ways of playing level 1, and its ways of playing level 2, in groups by the
    // frame in which level 1 was won (in order of that frame; a group that kept no state is
    // left out).
    struct Group {
        int entered = 0;  // the frame of the game in which level 1 was won
        size_t states = 0;
    };
    size_t aloneStates[2] = {0, 0};
    size_t gameLevelOneStates = 0;
    std::vector<Group> gameLevelTwoStates;
    // The frames in which the game's search won level 1 and began level 2, and how many of
    // them were given up at once: no start there could still win in time.
    int entries = 0, entriesClosed = 0;
};

// Searches for the plan of the fewest frames that wins the game: every coin of level 1, then
// every coin of level 2, without touching an obstacle and before either level times out.
// Ties go to the fewest key changes. The options bound the whole search.
GameResult SolveGame(const Level& one, const Level& two, const SolveOptions& options = {});
