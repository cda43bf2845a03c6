#pragma once

// The stages of the game's start-up and play, for the benchmarks: "main", "sdl-init",
// "window" (created), "framed" (placed, under a window manager in its frame), "surface" (the
// window's pixels are there to draw into), "playing" (the first level loaded), "present" (each
// time a frame has been sent to the window) and "closed" (the window gone).
//
// Only the benchmarks' own build of the game (bench/orbit_traced.cpp, compiled with
// ORBIT_TRACED) tells them to anyone; in the game a player runs, a stage is nothing at all.
#ifdef ORBIT_TRACED
void TraceStage(const char* stage);  // defined by the traced build
#else
inline void TraceStage(const char*) {}
#endif
