// The Windows side of the process: the system timer's resolution and errors a player sees.
#include <SDL.h>
#include <windows.h>
// after windows.h
#include <mmsystem.h>

#include <cstdio>
#include <string>

#include "platform/process.h"

TimerResolution::TimerResolution() {
    raised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    // The game holds the resolution itself, from start-up until after the window has closed;
    // SDL would raise it only while its video runs.
    SDL_SetHint(SDL_HINT_TIMER_RESOLUTION, "0");
}

TimerResolution::~TimerResolution() {
    if (raised_) timeEndPeriod(1);
}

namespace {

std::wstring Wide(const std::string& text) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// A program of the GUI subsystem started from Explorer or a shortcut has no standard error;
// one started with its output redirected (a script, a test) has.
bool StandardErrorAttached() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void ReportStartError(const std::string& message) {
    // The C runtime writes standard error in text mode: the line ends in CR LF.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    if (!StandardErrorAttached())
        MessageBoxW(nullptr, Wide(message).c_str(), L"orbit",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
