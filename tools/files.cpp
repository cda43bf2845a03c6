#include "tools/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The temporary files being written, for the signal handler to remove. Plain arrays: the
// handler may only read memory and call async-signal-safe functions such as unlink.
constexpr size_t kMostAtOnce = 4;
char pendingTemp[kMostAtOnce][4096];
volatile std::sig_atomic_t tempsPending = 0;

extern "C" void RemoveTempAndDie(int signal) {
    for (std::sig_atomic_t i = 0; i < tempsPending; ++i) unlink(pendingTemp[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void CleanUpOnSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A signal this program was told to ignore (a background job's SIGINT, nohup's SIGHUP)
    // stays ignored.
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
        if (std::signal(s, RemoveTempAndDie) == SIG_IGN) std::signal(s, SIG_IGN);
}

// Paths from the program's own text and back. Its text is UTF-8, on Windows too (its manifest
// makes UTF-8 the code page of its arguments and file calls), where a path is wide and the
// standard library would convert plain strings by some other rule.
fs::path PathOf(const std::string& text) {
#ifdef _WIN32
    return fs::path(std::u8string(text.begin(), text.end()));
#else
    return text;
#endif
}

std::string TextOf(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string Reason(int error) {
    return std::strerror(error);
}

// The file a path finally names: symlinks followed one by one, so that a link to a file
// that does not exist yet still leads to where it will be.
bool FollowLinks(fs::path path, fs::path& target, std::string& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return true;
        }
        std::error_code e;
        const fs::path next = fs::read_symlink(path, e);
        if (e) {
            error = e.message();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = Reason(ELOOP);
    return false;
}

bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReadFileBounded(const std::string& path, size_t limit, std::string& out, uintmax_t& size,
                     std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    out.assign(limit + 1, '\0');
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Reason(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    size = regular ? static_cast<uintmax_t>(info.st_size) : got > limit ? kSizeUnknown : got;
    out.resize(std::min(got, limit));
    return true;
}

namespace {

// Makes a new, empty temporary file beside the file `path` names, in slot `slot` of
// pendingTemp; `target` receives that file and `existing` its state, if it exists. The file
// descriptor, or -1 with the reason.
int OpenTemporary(const std::string& path, size_t slot, fs::path& target,
                  std::optional<struct stat>& existing, std::string& error) {
    if (!FollowLinks(PathOf(path), target, error)) return -1;
    struct stat info {};
    existing.reset();
    if (stat(target.c_str(), &info) == 0) existing = info;
    if (existing && !S_ISREG(existing->st_mode)) {
        error =
            S_ISDIR(existing->st_mode) ? Reason(EISDIR) : "not a regular file; not replacing it";
        return -1;
    }
    // A short name, whatever the length of the target's, in the target's folder, so that
    // the rename stays on one file system.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string temp = TextOf(folder / ".orbit-level-XXXXXX");
    if (temp.size() >= sizeof pendingTemp[slot]) {
        error = Reason(ENAMETOOLONG);
        return -1;
    }
    std::memcpy(pendingTemp[slot], temp.c_str(), temp.size() + 1);
    const int fd = mkstemp(pendingTemp[slot]);
    if (fd < 0) {
        error = Reason(errno);
        return -1;
    }
    tempsPending = static_cast<std::sig_atomic_t>(slot + 1);
    return fd;
}

// Writes the bytes for `path` to a new temporary file beside the file it names, in slot
// `slot` of pendingTemp; `target` receives that file. False, with the reason, on failure (the
// temporary file is removed then).
bool WriteTemporary(const std::string& path, const std::string& bytes, size_t slot,
                    fs::path& target, std::string& error) {
    std::optional<struct stat> existing;
    const int fd = OpenTemporary(path, slot, target, existing, error);
    if (fd < 0) return false;
    mode_t mode = existing ? existing->st_mode & 07777 : 0;
    if (!existing) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = WriteAll(fd, bytes) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (!ok) error = Reason(errno);
    if (close(fd) != 0 && ok) {
        ok = false;
        error = Reason(errno);
    }
    return ok;
}

}  // namespace

bool CanWriteFile(const std::string& path, std::string& error) {
    CleanUpOnSignals();
    fs::path target;
    std::optional<struct stat> existing;
    const int fd = OpenTemporary(path, 0, target, existing, error);
    if (fd < 0) return false;
    close(fd);
    unlink(pendingTemp[0]);
    tempsPending = 0;
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    std::string failed;
    return WriteFilesAtomically({{path, bytes}}, failed, error);
}

bool WriteFilesAtomically(const std::vector<std::pair<std::string, std::string>>& files,
                          std::string& failed, std::string& error) {
    CleanUpOnSignals();
    if (files.size() > kMostAtOnce) {
        failed = files[kMostAtOnce].first;
        error = Reason(E2BIG);
        return false;
    }
    std::vector<fs::path> targets(files.size());
    bool ok = true;
    for (size_t i = 0; ok && i < files.size(); ++i) {
        ok = WriteTemporary(files[i].first, files[i].second, i, targets[i], error);
        if (!ok) failed = files[i].first;
    }
    // Only once every file is written does any take its place.
    for (size_t i = 0; ok && i < files.size(); ++i) {
        if (rename(pendingTemp[i], targets[i].c_str()) != 0) {
            ok = false;
            error = Reason(errno);
            failed = files[i].first;
        } else {
            pendingTemp[i][0] = '\0';  // in place now: nothing to remove
        }
    }
    if (!ok)
        for (std::sig_atomic_t i = 0; i < tempsPending; ++i)
            if (pendingTemp[i][0] != '\0') unlink(pendingTemp[i]);
    tempsPending = 0;
    return ok;
}

bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // Windows' stat gives no inode numbers; the file system's own file identities instead.
    std::error_code error;
    return fs::equivalent(PathOf(a), PathOf(b), error);
#else
    struct stat x {
    }, y{};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
#endif
}
