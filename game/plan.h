#pragma once

// Key plans: what a player holds in each frame of a level, as the solver finds it, as a
// level maker saves it and as a recorded game (on the desktop and in the page) is written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/rules.h"

// For each frame: +1 (A held), -1 (S held) or 0 (neither).
using Plan = std::vector<int8_t>;

// Far longer than a whole game can last (two levels of 2000 frames at most).
inline constexpr size_t kLongestPlan = 1'000'000;

// The keys a plan's step holds.
FrameInput InputOf(int8_t step);
std::vector<FrameInput> InputsOf(const Plan& plan);
// A plan of the keys played: A and S held together steer as neither does, and are written so.
Plan PlanOf(const std::vector<FrameInput>& inputs);

// "A×12 -×30 S×5": run lengths of the plan.
std::string PlanSummary(const Plan& plan);

// The plan file: one run a line, "A 12", "- 30" or "S 5"; "#" comments.
std::string PlanToText(const Plan& plan);
Plan PlanFromText(const std::string& text);  // throws std::runtime_error naming the line
