#pragma once

// What the browser's test build (tests/web/test_exports.cpp) reads of the page's game: the
// frame last presented. The player's page exports nothing of it beyond its pixels.

#include "render/canvas.h"

// The frame last presented, or null before the first.
const Canvas* PresentedFrame();
