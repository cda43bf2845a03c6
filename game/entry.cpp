#include "game/entry.h"

#include <cfenv>
#include <cstdio>

#include "game/game.h"
#include "platform/disk_files.h"
#include "platform/process.h"
#include "platform/sdl_platform.h"

namespace {

constexpr int kErrorStatus = 255;  // -1 as the process sees it

int Play(const Trace& trace, const std::string& folder) {
    GameState state;
    DiskLevelFiles files;
    std::unique_ptr<Platform> platform = MakeSdlPlatform(trace);
    try {
        RunGame(state, *platform, files, [&] {
            if (trace) trace("playing");
        });
        return 0;
    } catch (const ReadError& e) {
        std::fputs(e.what(), stderr);  // the error's own text, with no line end
    } catch (const LevelOpenError& e) {
        std::fprintf(stderr, "%s (in %s)\n", e.what(), folder.c_str());
    } catch (const WindowError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return kErrorStatus;
}  // the window is closed and the display released here, on every ending

}  // namespace

int RunOrbit(Trace trace) {
    if (trace) trace("main");
    PrepareStandardStreams();
    std::string folder;
    try {
        folder = ChangeToExecutableDirectory();
    } catch (const StartError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kErrorStatus;
    }
    // Round to nearest and no floating-point traps, whatever the process inherited.
    std::fesetenv(FE_DFL_ENV);
    // Timer resolution: SDL raises it to 1 ms on Windows and restores it at quit; the other
    // systems sleep to the millisecond already.
    const int status = Play(trace, folder);
    if (trace) trace("closed");
    return status;
}
