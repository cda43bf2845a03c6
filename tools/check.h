#pragma once

#include <string>
#include <vector>

#include "game/rules.h"
#include "levels/level_file.h"
#include "solver/orbit_touch.h"  // AnyOrbitTouches, RingTouches: what check warns of

// Where the player stands at the end of the first frame with no key held.
Point StartPosition();

// What `check` finds worth a warning, one line each; empty when the level looks sound.
std::vector<std::string> CheckLevel(const Level& level);
