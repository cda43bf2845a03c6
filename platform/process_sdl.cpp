// The process chores that SDL answers the same way on every system.
#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/process.h"

std::string ChangeToExecutableDirectory() {
    // SDL_GetBasePath resolves the executable's real path (through symlinks) on every system.
    errno = 0;
    char* base = SDL_GetBasePath();
    if (!base) {
        // SDL says nothing when the system's own call failed (a path longer than the system
        // can name, say); the system's reason then.
        const int reason = errno;
        std::string why = SDL_GetError();
        if (why.empty()) why = std::strerror(reason ? reason : ENOENT);
        throw StartError("Cannot find the folder that holds the game: " + why);
    }
    std::string folder = base;
    SDL_free(base);
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    std::error_code error;
    // SDL gives UTF-8; on Windows a plain char path would be taken as the ANSI code page.
    std::filesystem::current_path(
        std::filesystem::path(std::u8string(folder.begin(), folder.end())), error);
    if (error)
        throw StartError("Cannot enter the game's folder \"" + folder + "\": " + error.message());
    return folder;
}
