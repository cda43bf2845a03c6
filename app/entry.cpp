#include "app/entry.h"

#include <cfenv>
#include <cstdio>
#include <new>
#include <string>

#include "game/game.h"
#include "platform/disk_files.h"
#include "platform/process.h"
#include "platform/sdl_platform.h"
#include "platform/trace.h"

namespace {

int Play(const std::string& folder) {
    // A failed start is put into words while the window is still open, when memory may be
    // what ran out: in a buffer held from the start, so that saying so allocates nothing (a
    // handler whose allocation failed would end the game in std::terminate).
    char startError[8192] = "";
    {
        std::unique_ptr<Platform> platform;
        try {
            platform = MakeSdlPlatform();
            GameState state;
            DiskLevelFiles files;
            LiveInput keyboard;
            RunGame(state, *platform, files, keyboard, [&] { TraceStage("playing"); });
            return 0;
        } catch (const ReadError& e) {
            std::fputs(e.what(), stderr);  // the error's own text, with no line end
            return kErrorStatus;
        } catch (const LevelOpenError& e) {
            std::snprintf(startError, sizeof startError, "%s (in %s)", e.what(), folder.c_str());
        } catch (const WindowError& e) {
            std::snprintf(startError, sizeof startError, "%s", e.what());
        } catch (const std::bad_alloc&) {
            // Short of memory (a tight address-space limit): the frames' buffers, most likely.
            std::snprintf(startError, sizeof startError, "%s",
                          "Cannot run the game: not enough memory");
        }
    }  // the window is closed and the display released here, on every ending
    // Told once the window has gone, so that a message box does not sit on a dead game.
    ReportStartError(startError);
    return kErrorStatus;
}

}  // namespace

int RunOrbit() {
    TraceStage("main");
    PrepareStandardStreams();
    std::string folder;
    try {
        folder = ChangeToExecutableDirectory();
    } catch (const StartError& e) {
        ReportStartError(e.what());
        return kErrorStatus;
    }
    // Round to nearest and no floating-point traps, whatever the process inherited.
    std::fesetenv(FE_DFL_ENV);
    int status = 0;
    {
        // The timer resolution stays raised until the window has closed, at the end of Play.
        const TimerResolution timer;
        status = Play(folder);
    }
    TraceStage("closed");
    return status;
}
