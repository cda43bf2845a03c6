#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised by ReadByte and ReadShort when the stream cannot supply the bytes in full.
class ReadError : public std::runtime_error {
  public:
    ReadError() : std::runtime_error("Error reading from stream") {}
};

// Raised when a level file cannot be opened at all (missing, a directory, not readable).
class LevelOpenError : public std::runtime_error {
  public:
    LevelOpenError(const std::string& name, const std::string& reason)
        : std::runtime_error("Cannot open level file \"" + name + "\": " + reason) {}
};

// A read-only stream of raw bytes, little-endian.
class ByteStream {
  public:
    virtual ~ByteStream() = default;

    uint8_t ReadByte();
    uint16_t ReadShort();
    virtual void Close() = 0;

  protected:
    // Copies up to `size` bytes into `out`; returns how many it copied.
    virtual size_t Read(uint8_t* out, size_t size) = 0;

  private:
    void ReadExactly(uint8_t* out, size_t size);
};

// A stream over bytes held in memory.
class MemoryStream : public ByteStream {
  public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void Close() override {}

  protected:
    size_t Read(uint8_t* out, size_t size) override;

  private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// Where level files come from: the disk beside the game, or memory in tests and tools.
class LevelFiles {
  public:
    virtual ~LevelFiles() = default;
    // Opens the named file for reading; throws LevelOpenError when it cannot.
    virtual std::unique_ptr<ByteStream> Open(const std::string& name) = 0;
};
