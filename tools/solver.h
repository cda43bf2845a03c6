#pragma once

#include <cstddef>
#include <cstdint>

#include "game/constants.h"
#include "levels/level_file.h"
#include "tools/plan.h"

struct SolveOptions {
    float angle = 0.0f;             // Angle when the level is loaded
    int32_t radius = kStartRadius;  // Radius when the level is loaded
    size_t maxStates = 3'000'000;
};

struct SolveResult {
    enum Status { Won, NoPlan, GaveUp } status = NoPlan;
    Plan plan;           // when won: one entry per frame, the last one the frame of the win
    float angle = 0.0f;  // when won: Angle and Radius that the next level starts with
    int32_t radius = 0;
    size_t states = 0;            // states kept over the whole search
    bool blockedAtStart = false;  // every move of the first frame touches an obstacle
};

// Searches frame by frame for the shortest plan that collects every coin without touching an
// obstacle before the level times out. It steps the game's own rules: the orbit's turn,
// the steering, the player's position and what touching an object means.
SolveResult SolveLevel(const Level& level, const SolveOptions& options = {});
