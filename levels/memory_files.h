#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "levels/stream.h"

// Level files held in memory: for tests and tools, and in the browser, where the page
// fetches them. A name may instead hold the reason it cannot be opened (as the page's fetch
// gave it). Remembers which names were opened.
class MemoryLevelFiles : public LevelFiles {
  public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, std::string> errors;  // name -> why it cannot be opened
    std::vector<std::string> opened;

    std::unique_ptr<ByteStream> Open(const std::string& name) override {
        opened.push_back(name);
        if (auto e = errors.find(name); e != errors.end()) throw LevelOpenError(name, e->second);
        auto it = files.find(name);
        if (it == files.end()) throw LevelOpenError(name, "No such file or directory");
        return std::make_unique<MemoryStream>(it->second);
    }
    // The file's bytes from now on; or, with SetError, why it cannot be opened.
    void Set(const std::string& name, std::vector<uint8_t> bytes) {
        errors.erase(name);
        files[name] = std::move(bytes);
    }
    void SetError(const std::string& name, const std::string& reason) {
        files.erase(name);
        errors[name] = reason;
    }
};
