// What must hold alike on POSIX and on Windows: bytes written as they are,
// a replace over an existing file, names beyond ASCII, the path forms of
// each system, a target that another program holds open, and the folders
// the program keeps its files in.
#include "io/file_status.h"
#include "io/file_system.h"
#include "io/paths.h"
#include "io/read_file.h"
#include "io/replace.h"
#include "io/user_folders.h"

#include "display/messages.h"
#include "image/save_image.h"
#include "support/env_guard.h"
#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
namespace fs = std::filesystem;

std::vector<std::uint8_t> AllByteValues()
{
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
}

struct BytesCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// The bytes a text-mode file would change: line breaks, and Ctrl-Z, which
// ends a text file on Windows.
const BytesCase kBytesCases[] = {
    {"LineBreaks", {'a', '\n', 'b', '\r', '\n', '\n', 'c'}},
    {"CtrlZ", {'a', 0x1A, 'b', 0x1A}},
    {"EveryByteValue", AllByteValues()},
};

class BytesAsTheyAre : public testing::TestWithParam<BytesCase>
{
};

TEST_P(BytesAsTheyAre, ReplaceOverAnExistingFileAndReadBack)
{
    test::TempDir dir;
    const std::string path = dir.file("target.sav");
    test::WriteAll(path, std::vector<std::uint8_t>(1000, 'x'));

    const FileResult result = ReplaceFile(path, GetParam().bytes, RealFileSystem());
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.failed) << " " << result.error;
    EXPECT_EQ(test::ReadAll(path), GetParam().bytes);
    const FileBytes read = ReadFileBytes(path, 4096);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.length, static_cast<std::int64_t>(GetParam().bytes.size()));
    EXPECT_EQ(read.bytes, GetParam().bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.sav"});
}

INSTANTIATE_TEST_SUITE_P(FileSystem, BytesAsTheyAre, testing::ValuesIn(kBytesCases),
                         test::CaseName());

// A folder and a file named in three scripts, as UTF-8.
TEST(FileSystem, NamesBeyondAsciiAreUtf8Throughout)
{
    test::TempDir dir;
    const std::string folder = dir.file("J\xC3\xB6rg \xE2\x82\xAC");
    const std::string name = "\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96.sav";
    ASSERT_EQ(MakeFolders(folder, FolderAccess::Shared), 0);
    const std::string path = folder + kPathSeparator + name;

    SlotTable table;
    table.slot(Pane::Destination, 0).header.size = 60;
    table.slot(Pane::Destination, 0).data.assign(12, 7);
    const std::vector<std::uint8_t> image = BuildImage(table.pane(Pane::Destination));
    ASSERT_TRUE(ReplaceFile(path, image, RealFileSystem()).ok());

    EXPECT_EQ(StatusOf(path).kind, FileKind::Regular);
    std::vector<std::string> names;
    ASSERT_EQ(RealFileSystem().ListFolder(folder, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(test::ReadAll(path), image);
    SlotTable read;
    EXPECT_EQ(ReadSRAM(read, path, Pane::Source, RealFileSystem()).status, ReadStatus::Ok);
    EXPECT_EQ(read.slot(Pane::Source, 0), table.slot(Pane::Destination, 0));
}

struct FolderOfCase
{
    const char* name;
    const char* path;
    const char* folder;
};

#ifdef _WIN32
const FolderOfCase kFolderOfCases[] = {
    {"DriveLetter", "C:\\saves\\a.sav", "C:\\saves\\"},
    {"DriveRoot", "C:\\a.sav", "C:\\"},
    {"ForwardSlashes", "C:/saves/a.sav", "C:/saves/"},
    {"Mixed", "C:\\saves/sub\\a.sav", "C:\\saves/sub\\"},
    {"Share", "\\\\server\\share\\a.sav", "\\\\server\\share\\"},
    {"BareName", "a.sav", ""},
};
#else
const FolderOfCase kFolderOfCases[] = {
    {"Absolute", "/saves/a.sav", "/saves/"},
    {"Root", "/a.sav", "/"},
    {"BackslashIsPartOfTheName", "saves\\a.sav", ""},
    {"BareName", "a.sav", ""},
};
#endif

class FolderOfTest : public testing::TestWithParam<FolderOfCase>
{
};

TEST_P(FolderOfTest, IsTheTextUpToTheLastSeparator)
{
    EXPECT_EQ(FolderOf(GetParam().path), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(FileSystem, FolderOfTest, testing::ValuesIn(kFolderOfCases),
                         test::CaseName());

// The new file of "C:\saves\a.sav" is made in C:\saves, not in the current
// folder.
TEST(FileSystem, DriveLetterPathWithBackslashesIsReplacedInItsOwnFolder)
{
    if (!test::kWindows)
        GTEST_SKIP() << "drive letters are Windows paths";
    test::TempDir dir;
    const std::string path = test::Native(dir.file("a.sav"));
    ASSERT_EQ(path.substr(1, 2), ":\\") << path;
    test::WriteAll(path, {1, 2, 3});

    test::FailingFileSystem recording;
    ASSERT_TRUE(ReplaceFile(path, AllByteValues(), recording).ok());
    ASSERT_EQ(recording.tempFolders.size(), 1u);
    EXPECT_TRUE(fs::equivalent(PathOf(recording.tempFolders[0]), dir.path()));
    EXPECT_EQ(test::ReadAll(path), AllByteValues());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.sav"});
}

// Windows refuses to replace a file that another program has open; the
// user is told it is in use, and the file and the folder stay as they were.
TEST(FileSystem, TargetHeldOpenByAnotherProgram)
{
    test::TempDir dir;
    const std::string path = dir.file("held.sav");
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    test::WriteAll(path, old);
    std::ifstream held(PathOf(path), std::ios::binary);
    ASSERT_TRUE(held.is_open());

    const FileResult result = ReplaceFile(path, AllByteValues(), RealFileSystem());
    held.close();
    if (test::kWindows)
    {
        EXPECT_EQ(result.failed, FileStep::Rename);
        EXPECT_EQ(result.error, EBUSY);
        EXPECT_EQ(ErrorReason(result.error), "the file is in use by another program, perhaps the "
                                             "emulator; close it there or try again");
        EXPECT_EQ(test::ReadAll(path), old);
    }
    else
    {
        EXPECT_TRUE(result.ok()) << "POSIX replaces the name, the reader keeps the old file";
        EXPECT_EQ(test::ReadAll(path), AllByteValues());
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"held.sav"});
}

// A file no one may write (on Windows, one with the read-only attribute) is
// the owner's wish that it stay as it is: the replace refuses it.
TEST(FileSystem, ReadOnlyTargetIsRefusedAndKept)
{
    test::TempDir dir;
    const std::string path = dir.file("kept.sav");
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    test::WriteAll(path, old);
    fs::permissions(PathOf(path),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    const FileResult result = ReplaceFile(path, AllByteValues(), RealFileSystem());
    EXPECT_EQ(result.failed, FileStep::Access);
    EXPECT_EQ(result.access, WriteAccess::ReadOnly);
    EXPECT_EQ(test::ReadAll(path), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.sav"});
    fs::permissions(PathOf(path), fs::perms::owner_write, fs::perm_options::add);
}

struct ConfigFolderCase
{
    const char* name;
    const char* value; // of the variable; nullptr: unset
    const char* expected;
};

#ifdef _WIN32
// The known folder stands in for a variable that is unset or relative.
constexpr const char* kKnownFolder = nullptr;
const ConfigFolderCase kConfigFolderCases[] = {
    {"Set", "D:\\profile\\Roaming", "D:\\profile\\Roaming\\"},
    {"WithSeparator", "D:\\profile\\Roaming\\", "D:\\profile\\Roaming\\"},
    {"Unset", nullptr, kKnownFolder},
    {"Relative", "Roaming", kKnownFolder},
};
#else
const ConfigFolderCase kConfigFolderCases[] = {
    {"Set", "/cfg", "/cfg/"},
    {"WithSlash", "/cfg/", "/cfg/"},
    {"Unset", nullptr, "/home/u/.config/"},
    {"Relative", "cfg", "/home/u/.config/"},
};
#endif

class ConfigFolderTest : public testing::TestWithParam<ConfigFolderCase>
{
};

TEST_P(ConfigFolderTest, FollowsTheUsersSettingsFolder)
{
    test::EnvGuard home("HOME", "/home/u");
    test::EnvGuard config(test::kConfigHomeVariable, GetParam().value);
    const std::string folder = ConfigFolder();
    if (GetParam().expected != nullptr)
    {
        EXPECT_EQ(folder, GetParam().expected);
    }
    else
    {
        EXPECT_EQ(folder.substr(1, 2), ":\\") << folder;
        EXPECT_TRUE(folder.ends_with("\\AppData\\Roaming\\")) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, ConfigFolderTest, testing::ValuesIn(kConfigFolderCases),
                         test::CaseName());

} // namespace
} // namespace tarnwick
