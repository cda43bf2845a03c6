#pragma once

#include <stdexcept>
#include <string>

// Start-up chores of a well-behaved program, done before anything else runs.
//
// Standard input, output and error that the program was started without (closed descriptors
// 0-2) are opened on the null device: otherwise the first file or connection the program
// opens takes their number, and a message meant for standard error is written into it.
// A message to a pipe whose reader has gone fails with an error instead of killing the
// process (SIGPIPE is ignored).
void PrepareStandardStreams();

// The exit status of the game's error stops, -1: Windows keeps an exit status whole, the
// other systems pass on its low eight bits, 255.
#ifdef _WIN32
inline constexpr int kErrorStatus = -1;
#else
inline constexpr int kErrorStatus = 255;
#endif

// Holds the system timer at a resolution of one millisecond while it lives, so that the
// frame pacer's sleeps end on time. Windows needs it raised; the other systems sleep to the
// millisecond already.
class TimerResolution {
  public:
    TimerResolution();
    ~TimerResolution();
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;

  private:
    bool raised_ = false;
};

// Tells the player why the game could not start (a level file it cannot open, no window):
// a line on standard error and, where nobody reads that (a Windows program started from its
// icon has no standard error at all), a message box as well, which the player closes.
void ReportStartError(const std::string& message);

// The game could not start where it must: its folder cannot be found or entered.
class StartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Makes the folder that holds the executable (symlinks resolved) the current directory, so
// that the level files beside it are found by their bare names, and returns it. Throws
// StartError when that folder cannot be found or entered: no level file is then read from
// anywhere else.
std::string ChangeToExecutableDirectory();
