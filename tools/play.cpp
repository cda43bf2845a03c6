#include "tools/play.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

fs::path GameBesideThisProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path() / "orbit";
}

namespace {

// The signals that end a play early: Ctrl-C, Ctrl-\, kill's default and a closed terminal.
constexpr int kEndSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Where temporary folders go: TMPDIR, unless it is unset or empty, else /tmp (as mktemp
// reads it). `named` says how to name it in a message.
fs::path TemporaryFolder(std::string& named) {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir) {
        named = std::string("TMPDIR (") + tmpdir + ")";
        return tmpdir;
    }
    named = "/tmp";
    return "/tmp";
}

// Whether programs may be started from the folder's file system (a hardened /tmp is often
// mounted noexec).
bool AllowsPrograms(const fs::path& folder) {
    struct statvfs info {};
    return statvfs(folder.c_str(), &info) != 0 || !(info.f_flag & ST_NOEXEC);
}

// Copies a program byte by byte into a new file; false with the system's reason in `error`
// (std::filesystem's copy reports a full disk as an input/output error).
bool CopyProgram(const fs::path& from, const fs::path& to, std::string& error) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    bool ok = in >= 0 && out >= 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    if (!ok) error = std::strerror(errno);
    if (out >= 0 && close(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (in >= 0) close(in);
    return ok;
}

// The game in the folder: a hard link where the file system allows one (no bytes copied),
// else a copy. The reason of a failure in `error`.
bool PlaceGame(const fs::path& game, const fs::path& target, std::string& error) {
    std::error_code e;
    fs::create_hard_link(game, target, e);
    return !e || CopyProgram(game, target, error);
}

bool WriteLevel(const fs::path& path, const Level& level, std::string& error) {
    const std::vector<uint8_t> bytes = EncodeLevel(level);
    errno = 0;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) error = std::strerror(errno ? errno : EIO);
    return bool(out);
}

// Waits for the game to end, passing on the ending signals that arrive meanwhile; the game
// that outlives a passed-on signal by five seconds is killed. Returns the wait status and the
// last ending signal received (0 if none); the status is -1 when the game cannot be waited for.
std::pair<int, int> WaitForGame(pid_t pid, const sigset_t& waitFor) {
    int received = 0;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return {status, received};
        if (done < 0 && errno != EINTR) return {-1, received};
        const timespec patience{5, 0};
        const int sig = sigtimedwait(&waitFor, nullptr, received ? &patience : nullptr);
        if (sig == SIGCHLD || (sig < 0 && errno == EINTR)) continue;
        if (sig < 0 && errno == EAGAIN) {
            kill(pid, SIGKILL);
            continue;
        }
        if (sig > 0) {
            received = sig;
            kill(pid, sig);
        }
    }
}

}  // namespace

int PlayInPrivateFolder(const fs::path& game, const Level& one, const Level& two) {
    if (access(game.c_str(), X_OK) != 0) {
        std::cerr << "orbit-level: cannot find the game: " << game.string() << " "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    // A temporary folder that may hold no programs (a hardened /tmp mounted noexec) cannot
    // start the game from there: the game's own loop then plays in this process instead,
    // where nothing needs to be started or left behind.
    std::string named;
    if (!AllowsPrograms(TemporaryFolder(named))) return PlayPlan(one, two, {});
    // From here until the folder is gone, the ending signals wait their turn.
    // A signal that this program was told to ignore (nohup's SIGHUP) is left alone.
    sigset_t waitFor, before;
    sigemptyset(&waitFor);
    for (int s : kEndSignals) {
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&waitFor, s);
    }
    sigaddset(&waitFor, SIGCHLD);
    sigprocmask(SIG_BLOCK, &waitFor, &before);

    std::error_code error;
    std::string reason;
    std::string name = (TemporaryFolder(named) / "orbit-play-XXXXXX").string();
    int status = 1, received = 0;
    if (!mkdtemp(name.data())) {
        std::cerr << "orbit-level: cannot make a temporary folder in " << named << ": "
                  << std::strerror(errno) << "\n";
    } else {
        const fs::path dir(name);
        const fs::path exe = dir / "orbit";
        if (!PlaceGame(game, exe, reason)) {
            std::cerr << "orbit-level: cannot copy the game " << game.string() << " to "
                      << dir.string() << ": " << reason << "\n";
        } else if (!WriteLevel(dir / "1", one, reason) || !WriteLevel(dir / "2", two, reason)) {
            std::cerr << "orbit-level: cannot write the level files in " << dir.string() << ": "
                      << reason << "\n";
        } else {
            // The game starts with the signal mask this program was given, and with the
            // signals this program ignores for its own output (a closed pipe, a file too
            // large) back to their defaults.
            posix_spawnattr_t attr;
            posix_spawnattr_init(&attr);
            posix_spawnattr_setsigmask(&attr, &before);
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGPIPE);
            sigaddset(&defaults, SIGXFSZ);
            posix_spawnattr_setsigdefault(&attr, &defaults);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            char arg0[] = "orbit";
            char* argv[] = {arg0, nullptr};
            pid_t pid = 0;
            const int spawned = posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv, environ);
            posix_spawnattr_destroy(&attr);
            if (spawned != 0) {
                std::cerr << "orbit-level: cannot start the game: " << std::strerror(spawned)
                          << "\n";
            } else {
                int wait = 0;
                std::tie(wait, received) = WaitForGame(pid, waitFor);
                if (wait == -1) {
                    std::cerr << "orbit-level: lost track of the game: " << std::strerror(errno)
                              << "\n";
                } else if (WIFEXITED(wait)) {
                    status = WEXITSTATUS(wait);
                } else if (WIFSIGNALED(wait)) {
                    status = 128 + WTERMSIG(wait);
                    if (!received)
                        std::cerr << "orbit-level: the game was killed by signal " << WTERMSIG(wait)
                                  << " (" << strsignal(WTERMSIG(wait)) << ")\n";
                }
            }
        }
        fs::remove_all(dir, error);
        if (error)
            std::cerr << "orbit-level: cannot remove " << dir.string() << ": " << error.message()
                      << "\n";
    }
    if (received) {
        // End as the signal would have ended this program, now that nothing is left behind.
        signal(received, SIG_DFL);
        raise(received);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, received);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return status;
}
