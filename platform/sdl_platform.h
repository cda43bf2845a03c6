#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "game/platform.h"

// The window could not be opened: no display, no video driver, or the window system said no.
class WindowError : public std::runtime_error {
  public:
    explicit WindowError(const std::string& reason)
        : std::runtime_error("Cannot open the game window: " + reason) {}
};

// The game's window on SDL2. Opening it throws WindowError; destroying it closes the window
// and releases the display.
//
// `trace`, when given, is told each stage of the window's life as it is reached: "sdl-init",
// "window" (created), "framed" (placed, under a window manager in its frame), "surface" (the
// window's pixels are there to draw into), and "present" each time a frame has been sent to the
// window. The benchmarks time start-up and frames with it; the game passes none.
using Trace = std::function<void(const char* stage)>;
std::unique_ptr<Platform> MakeSdlPlatform(Trace trace = {});
