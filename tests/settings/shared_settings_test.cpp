// The settings file the sibling tools share: where it is, how its text is
// written, and what the Windows profile functions make of it.
#include "io/paths.h"
#include "io/profile_bytes.h"
#include "io/user_folders.h"
#include "settings/settings.h"
#include "support/outcome_ends.h"

#include "support/env_guard.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using test::ReadText;
using test::WriteText;
namespace fs = std::filesystem;

struct ValueCase
{
    const char* name;
    const char* value;
    bool codePageHoldsIt; // in a Western ANSI code page
};

// The accented letter in the second row is two bytes in UTF-8, C3 A9, but one byte, E9, in the
// Western code page. That difference lets the test see which encoding is in the file.
const ValueCase kValues[] = {
    {"Ascii", "C:\\Saves\\game.sav", true},
    {"Western", "C:\\Saves\\Caf\xC3\xA9 Noir.sav", true},
    {"BeyondTheCodePage", "C:\\\xE6\x97\xA5\xE6\x9C\xAC\\game.sav", false},
};

class SettingValue : public testing::TestWithParam<ValueCase>
{
  protected:
    test::TempDir dir;
    std::string ini = dir.file(kSettingsFileName);
};

TEST_P(SettingValue, ReadsBackAsWritten)
{
    ASSERT_EQ(test::EndOf(WriteSetting(ini, "sram8", "src", GetParam().value, RealFileSystem())),
              SettingStatus::Ok);
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), GetParam().value);
    const std::string text = ReadText(ini);
    // On Windows the Ascii value is found, having the same bytes in both encodings. The Western
    // one is not, as its C3 A9 became a single byte, and the third is found because it stayed
    // UTF-8. Elsewhere all three are found.
    const bool utf8InFile = text.find(GetParam().value) != std::string::npos;
    // A value the code page cannot hold stays UTF-8; the rest is written in
    // it on Windows, as the profile functions write.
    EXPECT_EQ(utf8InFile, !test::kWindows || !GetParam().codePageHoldsIt ||
                              std::string_view(GetParam().value).find('\xC3') == std::string::npos);
}

#ifdef TARNWICK_PROFILE_TOOL
// The profile functions run in a separate program and their answer comes back through a file. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::string ToolGet(const test::TempDir& dir, const std::string& file, const char* key)
{
    const std::string out = dir.file("tool.out");
    const test::ProgramRun run = test::RunWithOutput(
        TARNWICK_PROFILE_TOOL, {"get", file, "sram8", key}, out, dir.file("tool.err"));
    EXPECT_TRUE(run.started && run.code == 0);
    return ReadText(out);
}

void ToolSet(const test::TempDir& dir, const std::string& file, const char* key,
             const std::string& value)
{
    const test::ProgramRun run =
        test::RunWithOutput(TARNWICK_PROFILE_TOOL, {"set", file, "sram8", key, value},
                            dir.file("tool.out"), dir.file("tool.err"));
    EXPECT_TRUE(run.started && run.code == 0);
}

// Goes both ways: the tool reads what we wrote, then we read what the tool wrote. The last look at
// src shows that the tool's write left our line readable.
TEST_P(SettingValue, IsWhatTheProfileFunctionsReadAndWrite)
{
    if (!GetParam().codePageHoldsIt)
        GTEST_SKIP() << "no ANSI sibling could have opened that path";
    ASSERT_EQ(test::EndOf(WriteSetting(ini, "sram8", "src", GetParam().value, RealFileSystem())),
              SettingStatus::Ok);
    EXPECT_EQ(ToolGet(dir, ini, "src"), GetParam().value);
    ToolSet(dir, ini, "dest", GetParam().value);
    EXPECT_EQ(ReadSetting(ini, "sram8", "dest", RealFileSystem()), GetParam().value);
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), GetParam().value);
}
#endif

INSTANTIATE_TEST_SUITE_P(Settings, SettingValue, testing::ValuesIn(kValues),
                         tarnwick::test::CaseName());

// The Windows folder, the user's folders and the former file, each the
// test's own.
class SharedPlace : public testing::Test
{
  protected:
    // The members, and so the environment guards, are constructed before this runs; the folders
    // they name are made here. A skip in SetUp also skips the test body.
    void SetUp() override
    {
        if (!test::kWindows)
            GTEST_SKIP() << "on POSIX the settings file is in the configuration folder alone";
        fs::create_directories(dir.path() / "win");
        fs::create_directories(dir.path() / "appdata");
    }

    test::TempDir dir;
    std::string windows = dir.file("win") + kPathSeparator;
    std::string appData = dir.file("appdata") + kPathSeparator;
    // Declared after dir, so the guards are destroyed before the folder that their variables point
    // into.
    test::EnvGuard windowsFolder{"WINDIR", dir.file("win").c_str()};
    test::EnvGuard config{test::kConfigHomeVariable, dir.file("appdata").c_str()};
    // SetUp does not make this folder, so a copy placed below it needs its folders made first.
    test::EnvGuard state{test::kStateHomeVariable, dir.file("local").c_str()};
};

TEST_F(SharedPlace, IsTheWindowsFoldersFileWhenTheUserMayWriteIt)
{
    EXPECT_EQ(SharedSettingsFile(RealFileSystem()), windows + kSettingsFileName);
    EXPECT_TRUE(test::NamesIn(dir.file("win")).empty()) << "the look leaves nothing there";
}

TEST_F(SharedPlace, IsTheVirtualStoreCopyOfAReadOnlyOneStartedAsIt)
{
    const std::string shared = windows + kSettingsFileName;
    WriteText(shared, "[tool]\r\nlast=C:\\x.bin\r\n");
    // On Windows, taking away the write permission sets the file's read-only attribute.
    fs::permissions(PathOf(shared), fs::perms::all, fs::perm_options::remove);

    const std::string file = SharedSettingsFile(RealFileSystem());
    EXPECT_EQ(PathKey(file), PathKey(dir.file("local") + "\\VirtualStore" + windows.substr(2) +
                                     kSettingsFileName));
    EXPECT_EQ(ReadText(file), "[tool]\r\nlast=C:\\x.bin\r\n");
    ASSERT_EQ(test::EndOf(WriteSetting(file, "sram8", "src", "C:\\a.sav", RealFileSystem())),
              SettingStatus::Ok);
    // A second look must find the copy again and not start it afresh from the read-only file,
    // which would lose the src line just written.
    EXPECT_EQ(SharedSettingsFile(RealFileSystem()), file);
    EXPECT_EQ(ReadText(file), "[tool]\r\nlast=C:\\x.bin\r\n[sram8]\r\nsrc=C:\\a.sav\r\n");
    // Windows does not delete a read-only file, so the attribute is cleared before the temporary
    // folder is removed.
    fs::permissions(PathOf(shared), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(SharedPlace, TakesOverTheFormerFileOnceAndKeepsTheSiblingsKeys)
{
    const std::string shared = windows + kSettingsFileName;
    WriteText(shared, "[tool]\r\nlast=C:\\x.bin\r\n[sram8]\r\ndest=C:\\d.sav\r\n");
    // The former file has LF lines and UTF-8 text, unlike the shared one. Its src and initdirs
    // entries are new there and are taken over; its dest clashes with one that exists and is
    // dropped.
    WriteText(appData + kSettingsFileName,
              "[sram8]\nsrc=C:\\Caf\xC3\xA9.sav\ndest=C:\\old.sav\n[initdirs]\nsram8.1=C:\\\n");

    EXPECT_EQ(SharedSettingsFile(RealFileSystem()), shared);
    EXPECT_EQ(ReadSetting(shared, "sram8", "src", RealFileSystem()), "C:\\Caf\xC3\xA9.sav");
    EXPECT_EQ(ReadSetting(shared, "sram8", "dest", RealFileSystem()), "C:\\d.sav")
        << "the shared file's own wins";
    EXPECT_EQ(ReadSetting(shared, "initdirs", "sram8.1", RealFileSystem()), "C:\\");
    EXPECT_EQ(ReadSetting(shared, "tool", "last", RealFileSystem()), "C:\\x.bin");
    // The former file goes once its keys are merged, so the second call below has nothing to take
    // over and leaves the text as it is.
    EXPECT_TRUE(test::NamesIn(dir.file("appdata")).empty());

    const std::string once = ReadText(shared);
    EXPECT_EQ(SharedSettingsFile(RealFileSystem()), shared);
    EXPECT_EQ(ReadText(shared), once);
}

#ifdef TARNWICK_PROFILE_TOOL
TEST(SharedSettings, IsTheFileTheProfileFunctionsFindByItsBareName)
{
    // The real Windows folder, as the sibling tools have it.
    test::EnvGuard windowsFolder("WINDIR", nullptr);
    test::TempDir dir;
    // This file lies outside the temporary folder, so a hash of that folder's path keeps its name
    // apart from those of other runs.
    const std::string name = "TARNWICK-" + std::to_string(fs::hash_value(dir.path())) + ".ini";
    // The profile functions look for a name without a folder in the Windows folder. The tool
    // creates the file there, and SettingsFilePlace must arrive at the same one.
    ToolSet(dir, name, "src", "C:\\a.sav");
    const std::string file = SettingsFilePlace(name).file;
    EXPECT_EQ(ReadSetting(file, "sram8", "src", RealFileSystem()), "C:\\a.sav");
    std::error_code ec;
    // The temporary folder's clean-up does not reach this file. With an error code, a failed
    // removal does not throw.
    fs::remove(PathOf(file), ec);
}
#endif

} // namespace
} // namespace tarnwick
