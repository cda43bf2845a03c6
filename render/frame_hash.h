#pragma once

#include <cstdint>

#include "render/canvas.h"

// A frame's fingerprint: 64-bit FNV-1a over its pixels as 0xRRGGBB values, row by row,
// whatever the memory layout. The same keys must give the same fingerprints on every
// platform the game runs on.
uint64_t FrameHash(const Canvas& frame);
