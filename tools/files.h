#pragma once

// Files as orbit-level reads and writes them: never more than it asked for, never half
// written, and every failure with its reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A size the system does not tell (a device, a pipe) beyond the bytes that were read.
inline constexpr uintmax_t kSizeUnknown = UINTMAX_MAX;

// Reads at most `limit` bytes of the file into `out`. `size` receives the file's whole size
// when the system knows it (a regular file), else the bytes there were, or kSizeUnknown when
// there were more than `limit`.
// False, with the reason in `error`, when it cannot be read.
bool ReadFileBounded(const std::string& path, size_t limit, std::string& out, uintmax_t& size,
                     std::string& error);

// Writes bytes to `path` through a temporary file in the same folder, renamed into place:
// the file is whole or as it was. A symlink is followed and its target written; a path that
// exists and is not a regular file is refused; a new file gets the mode the umask allows, an
// existing one keeps its own. False, with the reason in `error`, on failure; the temporary
// file is removed then, and also when SIGINT, SIGQUIT, SIGTERM or SIGHUP ends the program
// meanwhile.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Whether WriteFileAtomically could write `path` now: the same refusals (a directory, a path
// that is not a regular file, a missing or unwritable folder) with the same reasons, found by
// making and removing a temporary file beside it. For a command that would otherwise learn
// only after its work (a search, a game) that its output cannot be written.
bool CanWriteFile(const std::string& path, std::string& error);

// Writes several files (at most four) as WriteFileAtomically does, all or none: every
// temporary file is written before any is renamed into place, so a file that cannot be
// written leaves every path as it was. False, with the path that failed in `failed` and the
// reason in `error`, on failure.
bool WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                          std::string& failed, std::string& error);

// Whether both paths name one existing file (through links too).
bool SameFile(const std::string& a, const std::string& b);
