#pragma once

#include <cstdint>

#include "levels/level_file.h"

// Whether the player, at any angle on the orbit of radius r, touches the object.
bool RingTouches(int32_t r, const TCoin& object);

// Whether any orbit radius within the bound ever touches the object, at some angle.
bool AnyOrbitTouches(const TCoin& object);
