#include "tools/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    // A hidden file in the same folder, so that the rename stays on one file system.
    const fs::path target(path);
    fs::path name = ".";
    name += target.filename();
    name += ".XXXXXX";
    std::string temp = (target.parent_path() / name).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}
