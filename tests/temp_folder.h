#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// Makes a fresh, empty folder the current directory for as long as it lives, since level
// files are opened by bare name; goes back and removes the folder afterwards.
class TempFolder {
  public:
    TempFolder() : old_(std::filesystem::current_path()) {
        std::string name = (std::filesystem::temp_directory_path() / "orbit-test-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            throw std::filesystem::filesystem_error(
                "mkdtemp", std::error_code(errno, std::generic_category()));
        dir_ = name;
        std::filesystem::current_path(dir_);
    }
    ~TempFolder() {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path old_, dir_;
};
