#pragma once

#include "levels/stream.h"

// Level files on disk, opened by name relative to the current directory, read as raw bytes.
class DiskLevelFiles : public LevelFiles {
  public:
    std::unique_ptr<ByteStream> Open(const std::string& name) override;
};
