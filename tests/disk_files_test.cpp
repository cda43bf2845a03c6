#include "platform/disk_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "levels/loader.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh folder, since level files are opened by bare name.
class DiskFiles : public testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() /
               ("orbit-disk-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    fs::path old_, dir_;
};

TEST_F(DiskFiles, ReadsRawBytesWithoutTextTranslation) {
    // 0x0D 0x0A and 0x1A would be mangled by a text-mode read on some systems.
    Write("1", std::string("\x01\x00\x0D\x0A\x1A\x00", 6));
    DiskLevelFiles files;
    GameState state;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    ASSERT_EQ(state.Objects.size(), 1u);
    EXPECT_EQ(state.Objects[0].X, 0x0A0D);
    EXPECT_EQ(state.Objects[0].Y, 0x001A);
}

TEST_F(DiskFiles, ShortFileRaisesTheReadError) {
    Write("1", std::string("\x01\x00\x05\x00\x06", 5));
    DiskLevelFiles files;
    GameState state;
    EXPECT_THROW((void)LoadNextLevel(state, files), ReadError);
}

TEST_F(DiskFiles, FilesThatCannotBeOpenedNameTheFileAndTheReason) {
    fs::create_directory("1");
    Write("2", "\x00\x00");
    fs::permissions("2", fs::perms::none);
    const bool rootReadsAnything = ::geteuid() == 0;
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"1", "Cannot open level file \"1\": Is a directory"},
        {"3", "Cannot open level file \"3\": No such file or directory"},
        {"2", "Cannot open level file \"2\": Permission denied"},
    };
    DiskLevelFiles files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "2" && rootReadsAnything) continue;  // root reads it anyway
        try {
            files.Open(c.name);
            ADD_FAILURE() << "opened";
        } catch (const LevelOpenError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
