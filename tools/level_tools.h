#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "levels/coin.h"
#include "levels/level_text.h"
#include "platform/canvas.h"

// The level's objects as the loader would list them: coins first, then obstacles.
std::vector<TCoin> ObjectsOf(const LevelData& level);

// What `check` finds worth a warning, one line each; empty when the level looks sound.
std::vector<std::string> CheckLevel(const LevelData& level);

// A picture of the level: the arena, the disc the player's centre can reach, the start
// position and the objects, drawn with the game's own rasteriser.
void RenderLevel(const LevelData& level, Canvas& canvas);

// A key plan: for each frame of a level, +1 (A held), -1 (S held) or 0 (neither).
using Plan = std::vector<int8_t>;

struct SolveOptions {
    float angle = 0.0f;   // Angle when the level is loaded
    int32_t radius = 15;  // Radius when the level is loaded
    size_t maxStates = 3'000'000;
};

struct SolveResult {
    enum Status { Won, NoPlan, GaveUp } status = NoPlan;
    Plan plan;           // when won: one entry per frame, the last one the frame of the win
    float angle = 0.0f;  // when won: Angle and Radius that the next level starts with
    int32_t radius = 0;
    size_t states = 0;  // states kept over the whole search
};

// Searches frame by frame for the shortest plan that collects every coin without touching an
// obstacle before the level times out. Uses the game's own motion and contact code.
SolveResult SolveLevel(const LevelData& level, const SolveOptions& options = {});

// "A×12 -×30 S×5": run lengths of the plan.
std::string PlanSummary(const Plan& plan);

// The plan file: one run a line, "A 12", "- 30" or "S 5"; "#" comments.
std::string PlanToText(const Plan& plan);
Plan PlanFromText(const std::string& text);  // throws std::runtime_error naming the line

// Writes bytes to `path` through a temporary file renamed into place; false on failure, in
// which case nothing is left behind.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// The canvas as PNG bytes (through libpng); empty on failure.
std::string EncodePng(const Canvas& canvas);
