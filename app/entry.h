#pragma once

// The program's entry: prepares the process, runs the game once in its SDL window, and turns
// the way the game ended into the exit status. Every ending of play gives 0; a level file
// that cannot be read and a window that cannot be opened give -1 (255 where only eight bits
// of it are seen). The benchmarks' own build of it tells the stages of start-up and play as
// they are reached (platform/trace.h).
int RunOrbit();
