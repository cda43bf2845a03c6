#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "levels/stream.h"

// Level files held in memory, for tests and tools. Remembers which names were opened.
class MemoryLevelFiles : public LevelFiles {
  public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> opened;

    std::unique_ptr<ByteStream> Open(const std::string& name) override {
        opened.push_back(name);
        auto it = files.find(name);
        if (it == files.end()) throw LevelOpenError(name, "No such file or directory");
        return std::make_unique<MemoryStream>(it->second);
    }
};
