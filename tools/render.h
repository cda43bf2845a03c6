#pragma once

#include "levels/level_file.h"
#include "render/canvas.h"

// A picture of the level: the arena, the disc the player's centre can reach, the starting
// ring and position, and the objects, drawn with the game's own rasteriser.
void RenderLevel(const Level& level, Canvas& canvas);
