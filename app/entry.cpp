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
    std::string startError;
    {
        GameState state;
        DiskLevelFiles files;
        std::unique_ptr<Platform> platform = MakeSdlPlatform();
        try {
            LiveInput keyboard;
            RunGame(state, *platform, files, keyboard, [&] { TraceStage("playing"); });
            return 0;
        } catch (const ReadError& e) {
            std::fputs(e.what(), stderr);  // the error's own text, with no line end
            return kErrorStatus;
        } catch (const LevelOpenError& e) {
            startError = std::string(e.what()) + " (in " + folder + ")";
        } catch (const WindowError& e) {
            startError = e.what();
        } catch (const std::bad_alloc&) {
            // Short of memory (a tight address-space limit): the frames' buffers, most likely.
            startError = "Cannot run the game: not enough memory";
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
