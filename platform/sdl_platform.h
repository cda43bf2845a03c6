#pragma once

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

// Why an SDL call failed: SDL's own words (`error`, SDL_GetError's), or, where it gave none
// (a video driver lacking some part may fail silently), the call's name: never nothing.
std::string SdlFailure(const char* call, const char* error);

// The game's window on SDL2. Opening it throws WindowError; destroying it closes the window
// and releases the display.
std::unique_ptr<Platform> MakeSdlPlatform();
