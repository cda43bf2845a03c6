#include "platform/disk_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) throw LevelOpenError(name, std::strerror(errno));
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        throw LevelOpenError(name, std::strerror(EISDIR));
    }
    return std::make_unique<FileStream>(file);
}
