// The POSIX file calls and signals of the level tools (tools/), on Windows. The Windows build
// includes this ahead of every source of the tools that touches files or signals (orbit_tools
// and orbit-level, dist/windows/CMakeLists.txt; the pure orbit_maker needs none of it), so
// that the tools' code stays written for one system. Windows has no file modes beyond
// read-only and no symbolic links in the POSIX sense; its paths are wide strings.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

// Level files are bytes: opened without the C runtime's line-end translation, and not
// inherited by other programs.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#ifndef SIGHUP
#define SIGHUP SIGBREAK  // Ctrl+Break: the console's nearest to a hang-up
#endif
// Windows raises neither: writing to a closed pipe or past a size limit just fails. The
// C runtime's signal() refuses a number it does not know, and nothing changes.
#ifndef SIGPIPE
#define SIGPIPE (-1)
#endif
#ifndef SIGXFSZ
#define SIGXFSZ (-1)
#endif
#ifndef SIGQUIT
#define SIGQUIT (-1)  // a console has no Ctrl-\; Ctrl+Break is SIGHUP's stand-in above
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) 0
#endif

inline int fchmod(int, mode_t) {
    return 0;  // a mode means nothing to a Windows file but its read-only flag
}

inline int fsync(int fd) {
    return _commit(fd);
}

// The narrow file calls take UTF-8, the program's code page (its manifest says so).
inline int stat(const wchar_t* path, struct stat* info) {
    const std::u8string utf8 = std::filesystem::path(path).u8string();
    return stat(reinterpret_cast<const char*>(utf8.c_str()), info);
}

inline int lstat(const wchar_t* path, struct stat* info) {
    return stat(path, info);
}

// Windows' own rename refuses to replace an existing file; MoveFileEx replaces it.
extern "C" __declspec(dllimport) int __stdcall MoveFileExW(const wchar_t* from, const wchar_t* to,
                                                           unsigned long flags);

inline int rename(const char* from, const wchar_t* to) {
    constexpr unsigned long kReplaceExisting = 1;  // MOVEFILE_REPLACE_EXISTING
    const std::string text(from);
    const std::filesystem::path source(std::u8string(text.begin(), text.end()));
    if (MoveFileExW(source.c_str(), to, kReplaceExisting)) return 0;
    errno = EACCES;
    return -1;
}

// The program's manifest makes UTF-8 its code page, file names and arguments included; the
// console it writes to is told the same, so that a name it prints shows as typed.
extern "C" __declspec(dllimport) int __stdcall SetConsoleOutputCP(unsigned int codePage);
inline constexpr unsigned int kUtf8CodePage = 65001;  // CP_UTF8
