/*
 * Reads and writes single keys of an INI file in a fresh temporary folder, and checks both the
 * reported status and what is left on disk. A test starts from the SettingFile fixture, puts down
 * starting text if it needs any, then goes through the real file system or through a
 * FailingFileSystem that fails at a chosen step, refuses the lock or runs code during a flush.
 * Since a write puts one key into text that other tools share, the checks also cover the lines it
 * was not asked to change. The folder listing shows whether a temporary or lock file stayed
 * behind.
 */
#include "display/messages.h"
#include "io/file_system.h"
#include "io/paths.h"
#include "io/profile_bytes.h"
#include "io/read_file.h"
#include "settings/settings.h"
#include "support/outcome_ends.h"

#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick
{
namespace
{

using test::ReadText;
using test::WriteText;

// A settings file that sibling tools have already written to.
constexpr const char* kShared = "[tool]\r\nlast=C:\\x.bin\r\n[sram8]\r\nsrc=C:\\old.sav\r\n"
                                "dest=C:\\d.sav\r\n\r\n[other]\r\nk=v\r\n";

// Members are initialised in the order they are declared, so dir must stay above ini, which is
// built from it.
class SettingFile : public testing::Test
{
  protected:
    test::TempDir dir;
    std::string ini = dir.file(kSettingsFileName);
};

TEST_F(SettingFile, MissingFileReadsEmpty)
{
    // ReadSetting has no way to report an error: a missing file gives the same empty string as the
    // folder, pipe, unreadable and oversized files further down. Only the status of a write tells
    // them apart.
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), "");
    EXPECT_EQ(ReadSetting(ini, "initdirs", "sram8.1", RealFileSystem()), "");
}

TEST_F(SettingFile, FirstWriteCreatesFileWithSectionAndKey)
{
    const ReplaceOutcome result =
        WriteSetting(ini, "sram8", "src", "C:\\saves\\game.sav", RealFileSystem());
    EXPECT_EQ(test::EndOf(result), SettingStatus::Ok);
    // A file made from nothing takes the platform's line end, while a file that already has CRLF
    // lines gets CRLF for new ones too, as the next test expects everywhere.
    const std::string eol(kProfileLineEnd);
    EXPECT_EQ(ReadText(ini), "[sram8]" + eol + "src=C:\\saves\\game.sav" + eol);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
}

TEST_F(SettingFile, BrowseWritesKeepSiblingLinesInOrder)
{
    WriteText(ini, kShared);
    // The section is not in the file yet, so it is added after the last line. The next write finds
    // its key and replaces that line where it stands.
    EXPECT_EQ(
        test::EndOf(WriteSetting(ini, "initdirs", "sram8.1", "C:\\saves\\", RealFileSystem())),
        SettingStatus::Ok);
    EXPECT_EQ(
        test::EndOf(WriteSetting(ini, "sram8", "src", "C:\\saves\\game.sav", RealFileSystem())),
        SettingStatus::Ok);
    // The value ends in a backslash directly before the line end; it must be kept as plain text,
    // not taken as an escape or a joined line.
    EXPECT_EQ(ReadText(ini), "[tool]\r\nlast=C:\\x.bin\r\n[sram8]\r\nsrc=C:\\saves\\game.sav\r\n"
                             "dest=C:\\d.sav\r\n\r\n[other]\r\nk=v\r\n"
                             "[initdirs]\r\nsram8.1=C:\\saves\\\r\n");
    EXPECT_EQ(ReadSetting(ini, "initdirs", "sram8.1", RealFileSystem()), "C:\\saves\\");
    // Section and key names match whatever their case: the file has sram8 and src.
    EXPECT_EQ(ReadSetting(ini, "SRAM8", "Src", RealFileSystem()), "C:\\saves\\game.sav");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
}

TEST_F(SettingFile, LongValueReadsBackWhole)
{
    // The value is 2000 characters long, and its different last character makes a cut at the end
    // show.
    const std::string value = std::string(1999, 'p') + "!";
    ASSERT_EQ(test::EndOf(WriteSetting(ini, "sram8", "dest", value, RealFileSystem())),
              SettingStatus::Ok);
    EXPECT_EQ(ReadSetting(ini, "sram8", "dest", RealFileSystem()), value);
}

TEST_F(SettingFile, MissingFolderIsFileErrorAndCreatesNothing)
{
    const std::string inMissing = dir.file(std::string("nowhere/") + kSettingsFileName);
    const ReplaceOutcome result = WriteSetting(inMissing, "sram8", "src", "a", RealFileSystem());
    // The absent file counts as empty text rather than as a failed read, so the status is
    // FileError and not CannotRead. The folder is not made on the way.
    EXPECT_EQ(test::EndOf(result), SettingStatus::FileError);
    EXPECT_FALSE(test::FileOf(result).ok());
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(SettingFile, FolderAtPathCannotBeRead)
{
    std::filesystem::create_directory(ini);
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), "");
    // A write needs the old text in order to keep its other lines, so a path that cannot be read
    // stops it before anything is replaced.
    EXPECT_EQ(test::EndOf(WriteSetting(ini, "sram8", "src", "a", RealFileSystem())),
              SettingStatus::CannotRead);
    EXPECT_TRUE(std::filesystem::is_directory(ini));
    EXPECT_TRUE(std::filesystem::is_empty(ini));
}

TEST_F(SettingFile, PipeAtPathNeitherHangsNorIsReplaced)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoFifos;
    // Opening a pipe to read normally blocks until someone opens the other end, and nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(test::MakeFifo(ini), 0);
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), "");
    EXPECT_EQ(test::EndOf(WriteSetting(ini, "sram8", "src", "a", RealFileSystem())),
              SettingStatus::CannotRead);
    EXPECT_TRUE(std::filesystem::is_fifo(ini));
}

TEST_F(SettingFile, UnreadableFileIsLeftAlone)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoUnreadableFiles;
    WriteText(ini, kShared);
    std::filesystem::permissions(ini, std::filesystem::perms::none);
    // Root can open a file whatever its mode, so the test tries an open instead of trusting the
    // permission bits.
    if (std::ifstream(ini).is_open())
        GTEST_SKIP() << "permissions do not stop this user from reading";
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), "");
    EXPECT_EQ(test::EndOf(WriteSetting(ini, "sram8", "src", "a", RealFileSystem())),
              SettingStatus::CannotRead);
    // The read bit has to come back before the test can compare the contents.
    std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadText(ini), kShared);
}

struct RefusalCase
{
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    SettingStatus status;
};

// Each row would break the line structure if it were written. The first value would put a second
// line, [sram8], into the file, which reads as a section header. The key a=b with value a would
// give the line a=b=a, which reads back as key a with value b=a. A fault in the value gives
// BadValue, one in the section or key BadName.
const RefusalCase kRefusalCases[] = {
    {"LfInValue", "sram8", "src", "C:\\a\n[sram8]", SettingStatus::BadValue},
    {"CrInValue", "sram8", "src", "a\rb", SettingStatus::BadValue},
    {"CrlfAtEndOfValue", "sram8", "src", "a\r\n", SettingStatus::BadValue},
    {"EmptyKey", "sram8", "", "a", SettingStatus::BadName},
    {"EmptySection", "", "src", "a", SettingStatus::BadName},
    {"EqualsInKey", "sram8", "a=b", "a", SettingStatus::BadName},
    {"KeyStartingWithBracket", "sram8", "[src", "a", SettingStatus::BadName},
    {"BracketInSection", "sram8]x", "src", "a", SettingStatus::BadName},
    {"BlankAroundKey", "sram8", " src", "a", SettingStatus::BadName},
    {"BlankAroundSection", "sram8\t", "src", "a", SettingStatus::BadName},
    {"LineBreakInKey", "sram8", "s\nrc", "a", SettingStatus::BadName},
    {"LineBreakInSection", "sr\ram8", "src", "a", SettingStatus::BadName},
};

// SettingFile is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SettingRefusal : public SettingFile, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(SettingRefusal, LeavesFileByteForByte)
{
    const RefusalCase& c = GetParam();
    WriteText(ini, kShared);
    // The same input goes to three levels: the check alone, the edit of text in memory, and the
    // write to disk. They must agree, so that a caller who checks first gets the answer the write
    // would give.
    EXPECT_EQ(test::EndOf(CheckSetting(c.section, c.key, c.value)), c.status);
    EXPECT_FALSE(WriteProfileString(kShared, c.section, c.key, c.value).has_value());
    EXPECT_EQ(test::EndOf(WriteSetting(ini, c.section, c.key, c.value, RealFileSystem())),
              c.status);
    EXPECT_EQ(ReadText(ini), kShared);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingRefusal, testing::ValuesIn(kRefusalCases), test::CaseName());

struct FaultCase
{
    const char* name;
    FileStep step;
    // The file is read through the same seam, so a failed look is a failed read.
    SettingStatus status = SettingStatus::FileError;
};

// Rows without a status take FileError from the member's default. Inspect differs because it
// already fails while the old text is being read.
const FaultCase kFaultCases[] = {
    {"Inspect", FileStep::Inspect, SettingStatus::CannotRead},
    {"Create", FileStep::Create},
    {"Write", FileStep::Write},
    {"Flush", FileStep::Flush},
    {"Close", FileStep::Close},
    {"Rename", FileStep::Rename},
};

class SettingFault : public SettingFile, public testing::WithParamInterface<FaultCase>
{
  protected:
    SettingFault()
    {
        // The parameter is set before the fixture is constructed, so the constructor may use it.
        fs.failAt = GetParam().step;
        fs.failAfterBytes = 5; // a failing write leaves a partial new file
    }
    test::FailingFileSystem fs;
};

TEST_P(SettingFault, OldFileStaysAndNoTempFileRemains)
{
    WriteText(ini, kShared);
    const ReplaceOutcome result = WriteSetting(ini, "sram8", "src", "C:\\new.sav", fs);
    EXPECT_EQ(test::EndOf(result), GetParam().status);
    // The outcome must name the step that was made to fail, not a later one or the clean-up after
    // it.
    EXPECT_EQ(test::FileOf(result).failed, GetParam().step);
    EXPECT_NE(test::FileOf(result).error, 0);
    EXPECT_EQ(ReadText(ini), kShared);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
}

TEST_P(SettingFault, NoFileAppearsWhenThereWasNone)
{
    // With no file there, a failed Inspect is still CannotRead: not being able to look is not the
    // same as finding nothing, or an existing file could be taken for an empty one.
    EXPECT_EQ(test::EndOf(WriteSetting(ini, "sram8", "src", "a", fs)), GetParam().status);
    EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, SettingFault, testing::ValuesIn(kFaultCases), test::CaseName());

// A lock refused (a folder this user may not read and no file yet, a share
// without locks): the write is refused, naming why, and nothing changes.
TEST_F(SettingFile, ALockNotTakenLeavesTheFileAndSaysWhy)
{
    WriteText(ini, kShared);
    test::FailingFileSystem seam;
    seam.lockError = ENOLCK;
    // The refusal has a status of its own, while the system's error code travels in the file
    // result, so the message below can be built from the outcome.
    const ReplaceOutcome result = WriteSetting(ini, "sram8", "src", "C:\\new.sav", seam);
    EXPECT_EQ(test::EndOf(result), SettingStatus::CannotLock);
    EXPECT_EQ(test::FileOf(result).error, ENOLCK);
    EXPECT_EQ(ReadText(ini), kShared);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
    const std::string message = SettingsFailedMessage(ini, result);
    EXPECT_NE(message.find("could not be locked against other writers"), std::string::npos)
        << message;
}

struct SizeCase
{
    const char* name;
    std::uintmax_t size;
};

// The first row is one byte past the limit. The second is 64 * 2^30 = 68719476736 bytes; the shift
// is done in uintmax_t because a 32-bit int would overflow.
const SizeCase kTooLarge[] = {
    {"JustOverTheLimit", kMaxFileBytes + 1},
    {"SparseSixtyFourGiB", std::uintmax_t{64} << 30},
};

class OversizedSettings : public SettingFile, public testing::WithParamInterface<SizeCase>
{
};

TEST_P(OversizedSettings, IsNeitherReadWholeNorRewritten)
{
    WriteText(ini, kShared);
    std::error_code ec;
    // Growing the file adds zero bytes after the old text, so the src line is still at the front.
    // The empty read below therefore comes from the size, not from a missing key.
    std::filesystem::resize_file(PathOf(ini), GetParam().size, ec);
    if (ec)
        GTEST_SKIP() << "no sparse file of that size here: " << ec.message();
    EXPECT_EQ(ReadSetting(ini, "sram8", "src", RealFileSystem()), "");
    const ReplaceOutcome result =
        WriteSetting(ini, "sram8", "src", "C:\\new.sav", RealFileSystem());
    EXPECT_EQ(test::EndOf(result), SettingStatus::TooLarge);
    // The size stands in for the contents, which are too large to compare here.
    EXPECT_EQ(std::filesystem::file_size(ini), GetParam().size);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
}

INSTANTIATE_TEST_SUITE_P(Sizes, OversizedSettings, testing::ValuesIn(kTooLarge), test::CaseName());

// Another writer of the settings file while ours is being flushed.
enum class SettingRival
{
    SiblingAppends,   // a sibling tool adds a line, taking no lock
    SiblingKeepsAtIt, // and does so at every try
    Tarnwick,         // a second write of ours: it waits
};

struct SettingRivalCase
{
    const char* name;
    SettingRival rival;
    SettingStatus status;
    std::vector<std::string> lines; // in the file afterwards
};

// In the second row our write gives up with Changed, so the old src line stays beside the
// sibling's. In the other two both writers' lines end up in the file.
const SettingRivalCase kSettingRivals[] = {
    {"SiblingLineAppendedMeanwhileIsKept",
     SettingRival::SiblingAppends,
     SettingStatus::Ok,
     {"src=C:\\new.sav", "sibling=1"}},
    {"SiblingThatNeverStopsWinsAndNothingIsLost",
     SettingRival::SiblingKeepsAtIt,
     SettingStatus::Changed,
     {"src=C:\\old.sav", "sibling=1"}},
    {"SecondWriteWaitsAndKeepsTheFirst",
     SettingRival::Tarnwick,
     SettingStatus::Ok,
     {"src=C:\\new.sav", "dest=C:\\second.sav"}},
};

class SettingRivals : public SettingFile, public testing::WithParamInterface<SettingRivalCase>
{
};

TEST_P(SettingRivals, NoLineIsLost)
{
    const SettingRivalCase& c = GetParam();
    WriteText(ini, kShared);
    test::FailingFileSystem seam;
    // Counts the tries: a write that finds the file changed starts again and flushes again.
    int flushes = 0;
    std::thread second;
    std::atomic<bool> secondDone{false};
    seam.duringFlush = [&]
    {
        ++flushes;
        if (c.rival == SettingRival::Tarnwick)
        {
            // The rival is started once; assigning to a std::thread that is still joinable would
            // end the program.
            if (flushes > 1)
                return;
            // The rival needs its own thread, since a thread does not wait for a lock it already
            // holds. It uses the real file system, so this hook does not run for it.
            second = std::thread(
                [&]
                {
                    EXPECT_EQ(test::EndOf(WriteSetting(ini, "sram8", "dest", "C:\\second.sav",
                                                       RealFileSystem())),
                              SettingStatus::Ok);
                    secondDone = true;
                });
            // Gives the second write time to finish if nothing held it back. A slow start can only
            // let the check pass, never fail it wrongly.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(secondDone);
            return;
        }
        // Try 1 sees the file change under it; try 2 is left in peace and succeeds with both
        // lines.
        if (c.rival == SettingRival::SiblingAppends && flushes > 1)
            return;
        // Later tries add x=1 instead, so the file differs each time while sibling=1 appears once.
        // Binary mode keeps the CRLF from gaining another CR on Windows.
        std::ofstream(ini, std::ios::app | std::ios::binary)
            << (flushes == 1 ? "[sib]\r\nsibling=1\r\n" : "x=1\r\n");
    };
    const ReplaceOutcome result = WriteSetting(ini, "sram8", "src", "C:\\new.sav", seam);
    // The second write can end only after the first has let go of the lock, and the file must not
    // be read before then. The sibling rows start no thread, and joining none would throw.
    if (second.joinable())
        second.join();
    EXPECT_EQ(test::EndOf(result), c.status);
    const std::string text = ReadText(ini);
    for (const std::string& line : c.lines)
        EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << " in " << text;
    EXPECT_NE(text.find("[other]\r\nk=v\r\n"), std::string::npos) << text;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{kSettingsFileName});
}

INSTANTIATE_TEST_SUITE_P(Rivals, SettingRivals, testing::ValuesIn(kSettingRivals),
                         test::CaseName());

} // namespace
} // namespace tarnwick
