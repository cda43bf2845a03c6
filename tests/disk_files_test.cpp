/*
 * Tests how the disk level reader treats file bytes and unopenable files: LoadNextLevel reads
 * level "1" and fills the game state's Objects, and DiskLevelFiles::Open raises LevelOpenError
 * whose message names the file and the reason. Each case is written into a folder of its own
 * before it is read.
 */
#include "platform/disk_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/progression.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh folder.
class DiskFiles : public testing::Test {
  protected:
    static void Write(const std::string& name, const std::string& bytes) {
        TempFolder::Write(name, bytes);
    }
    TempFolder folder_;
};

TEST_F(DiskFiles, ReadsRawBytesWithoutTextTranslation) {
    // 0x0D 0x0A and 0x1A would be mangled by a text-mode read on some systems.
    Write("1", std::string("\x01\x00\x0D\x0A\x1A\x00", 6));
    DiskLevelFiles files;
    GameState state;
    ASSERT_EQ(LoadNextLevel(state, files), LoadResult::Loaded);
    ASSERT_EQ(state.Objects.size(), 1u);
    // The counts 1 and 0 give one object, whose position is two little-endian 16-bit values: bytes
    // 0D 0A give X = 0x0A0D and bytes 1A 00 give Y = 0x001A.
    EXPECT_EQ(state.Objects[0].X, 0x0A0D);
    EXPECT_EQ(state.Objects[0].Y, 0x001A);
}

TEST_F(DiskFiles, ShortFileRaisesTheReadError) {
    // The counts announce one object, but only three of its four position bytes follow, so the
    // read runs past the end.
    Write("1", std::string("\x01\x00\x05\x00\x06", 5));
    DiskLevelFiles files;
    GameState state;
    EXPECT_THROW((void)LoadNextLevel(state, files), ReadError);
}

TEST_F(DiskFiles, FilesThatCannotBeOpenedNameTheFileAndTheReason) {
    fs::create_directory("1");
    Write("2", "\x00\x00");
    fs::permissions("2", fs::perms::none);
    // Never read, and never waited for: a FIFO nobody writes to, a device, a loop of links.
    ASSERT_EQ(::mkfifo("4", 0600), 0);
    fs::create_symlink("/dev/zero", "5");
    // A link that names itself, so resolving it never ends.
    fs::create_symlink("6", "6");
    const bool rootReadsAnything = ::geteuid() == 0;
    struct Case {
        const char* name;
        const char* message;
    };
    // No file "3" is ever made, so that case meets a missing file.
    const Case cases[] = {
        {"1", "Cannot open level file \"1\": Is a directory"},
        {"3", "Cannot open level file \"3\": No such file or directory"},
        {"2", "Cannot open level file \"2\": Permission denied"},
        {"4", "Cannot open level file \"4\": not a regular file"},
        {"5", "Cannot open level file \"5\": not a regular file"},
        {"6", "Cannot open level file \"6\": Too many levels of symbolic links"},
    };
    DiskLevelFiles files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "2" && rootReadsAnything) continue;  // root reads it anyway
        try {
            files.Open(c.name);
            // Open must throw in every case: reaching this line means a file opened.
            ADD_FAILURE() << "opened";
        } catch (const LevelOpenError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
