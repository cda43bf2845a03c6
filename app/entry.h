#pragma once

#include "platform/sdl_platform.h"

// The program's entry: prepares the process, runs the game once in its SDL window, and turns
// the way the game ended into the exit status. Every ending of play gives 0; a level file
// that cannot be read and a window that cannot be opened give -1 (255 where only eight bits
// of it are seen). `trace` is told the stages of start-up and play as they are reached:
// "main", then the window's (see MakeSdlPlatform), "playing" once the first level is loaded,
// and "closed" once the window is gone (for the benchmarks' traced build; the game passes
// none).
int RunOrbit(Trace trace = {});
