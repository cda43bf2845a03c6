#include "platform/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#ifndef O_NONBLOCK  // systems without FIFOs to block on
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY  // the bytes as they are, where the system would translate line ends
#define O_BINARY 0
#endif

namespace {

class FileStream : public ByteStream {
  public:
    explicit FileStream(std::FILE* file) : file_(file) {}
    ~FileStream() override { Close(); }
    void Close() override {
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }

  protected:
    size_t Read(uint8_t* out, size_t size) override {
        return file_ ? std::fread(out, 1, size, file_) : 0;
    }

  private:
    std::FILE* file_;
};

}  // namespace

std::unique_ptr<ByteStream> DiskLevelFiles::Open(const std::string& name) {
    // Opened without waiting: a FIFO with no writer would block the game for good. Only a
    // regular file is read.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_BINARY);
    if (fd < 0) {
        int error = errno;
#ifdef _WIN32
        // Windows refuses to open a folder as a file ("Permission denied"): say what it is.
        std::error_code ignored;
        if (error == EACCES && std::filesystem::is_directory(name, ignored)) error = EISDIR;
#endif
        throw LevelOpenError(name, std::strerror(error));
    }
    struct stat info {};
    const char* refusal = nullptr;
    if (fstat(fd, &info) != 0)
        refusal = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        refusal = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        refusal = "not a regular file";
    std::FILE* file = refusal ? nullptr : fdopen(fd, "rb");
    if (!file) {
        const std::string reason = refusal ? refusal : std::strerror(errno);
        close(fd);
        throw LevelOpenError(name, reason);
    }
    return std::make_unique<FileStream>(file);
}
