#pragma once

#include <string>
#include <vector>

#include "game/rules.h"
#include "levels/level_file.h"

// Where the player stands at the end of the first frame with no key held.
Point StartPosition();

// Whether any orbit radius within the bound ever touches the object, at some angle.
bool AnyOrbitTouches(const TCoin& object);

// What `check` finds worth a warning, one line each; empty when the level looks sound.
std::vector<std::string> CheckLevel(const Level& level);
