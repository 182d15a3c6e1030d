#include "image/backups.h"
#include "support/outcome_ends.h"

#include "image/safe_save.h"
#include "io/file_system.h"
#include "io/refusals.h"
#include "io/replace.h"
#include "io/temp_names.h"

#include "support/env_guard.h"
#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// 2026-12-22 06:15:55 UTC.
constexpr std::int64_t kMoment = 1797920155;
// The time that TestClock gives out. It outlives each test, so SetUp puts it back to kMoment;
// otherwise a test that moves it would date the backups of the next one.
std::int64_t gNow = kMoment;
std::int64_t TestClock()
{
    return gNow;
}

class BackupsTest : public testing::Test
{
  protected:
    void SetUp() override { gNow = kMoment; }

    // Replaces the image as a save does: backup first, then the new bytes.
    BackupResult Save(const std::string& text, const std::string& path)
    {
        const OnDisk current = ReadOnDisk(path, RealFileSystem());
        BackupResult result = BackUp(path, current, place);
        EXPECT_TRUE(ReplaceFile(path, Bytes(text), current, RealFileSystem()).ok());
        SealBackup(result, current, place);
        PruneBackups(path, place);
        return result;
    }
    BackupResult Save(const std::string& text) { return Save(text, image); }

    // The contents of the image's backups, newest first.
    std::vector<std::string> Kept(const std::string& path)
    {
        // Nothing is sorted here: the texts keep the order ListBackups gives, so comparing them
        // with a list checks the order as well as the contents.
        std::vector<std::string> texts;
        for (const Backup& b : ListBackups(path, place).backups)
            texts.push_back(test::ReadText(b.path));
        return texts;
    }
    std::vector<std::string> Kept() { return Kept(image); }

    // Must stay the first member: image and folder are built from it and place from folder, and
    // members are initialised in the order they are declared.
    test::TempDir dir;
    std::string image = dir.file("game.sav");
    std::string folder = dir.file("state/tarnwick/backups/");
    BackupPlace place{folder, RealFileSystem(), &TestClock};
};

// One name in both directions: parts must format to text, and text must parse back to the same
// parts.
struct NameCase
{
    const char* name;
    BackupName parts;
    const char* text;
};

const NameCase kNames[] = {
    {"SixteenDigitKey",
     {"my.game.sav", "9c41d07a3f2a9c1e", kMoment, 7},
     "my.game.sav.9c41d07a3f2a9c1e.20261222T061555Z.007.sav"},
    {"EightDigitKeyOfOlderBackups",
     {"my.game.sav", "3f2a9c1e", kMoment, 7},
     "my.game.sav.3f2a9c1e.20261222T061555Z.007.sav"},
    {"SequenceBeyond999",
     {"game.sav", "9c41d07a3f2a9c1e", kMoment, 1000},
     "game.sav.9c41d07a3f2a9c1e.20261222T061555Z.1000.sav"},
    {"ImageNameEndingInHexDigits",
     {"a.3f2a9c1e", "9c41d07a3f2a9c1e", kMoment, 0},
     "a.3f2a9c1e.9c41d07a3f2a9c1e.20261222T061555Z.000.sav"},
    {"FoundUnderATemporaryName",
     {"game.sav", "9c41d07a3f2a9c1e", kMoment, 3, true},
     "game.sav.9c41d07a3f2a9c1e.20261222T061555Z.003.found.sav"},
};

class BackupNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(BackupNameTest, ReadsBackWhatItWrites)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(FormatBackupName(c.parts), c.text);
    const std::optional<BackupName> back = ParseBackupName(c.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image, c.parts.image);
    EXPECT_EQ(back->key, c.parts.key);
    EXPECT_EQ(back->time, c.parts.time);
    EXPECT_EQ(back->sequence, c.parts.sequence);
    EXPECT_EQ(back->found, c.parts.found);
}

INSTANTIATE_TEST_SUITE_P(BackupName, BackupNameTest, testing::ValuesIn(kNames), test::CaseName());

struct ForeignCase
{
    const char* name;
    const char* file;
};

// Each entry but the last spoils a single part of a well-formed name. Keys have 8 or 16 lower-case
// hex digits, so 7, 12 and upper-case ones are refused; date and time must be in range, and the
// sequence needs at least three digits.
const ForeignCase kForeign[] = {
    {"NoImageName", ".3f2a9c1e.20261222T061555Z.000.sav"},
    {"ShortKey", "a.sav.3f2a9c1.20261222T061555Z.000.sav"},
    {"TwelveDigitKey", "a.sav.3f2a9c1e0000.20261222T061555Z.000.sav"},
    {"UpperCaseKey", "a.sav.3F2A9C1E.20261222T061555Z.000.sav"},
    {"MonthThirteen", "a.sav.3f2a9c1e.20261322T061555Z.000.sav"},
    {"SecondSixtyOne", "a.sav.3f2a9c1e.20261222T061561Z.000.sav"},
    {"NoZone", "a.sav.3f2a9c1e.20261222T061555.000.sav"},
    {"TwoDigitSequence", "a.sav.3f2a9c1e.20261222T061555Z.00.sav"},
    {"OtherEnding", "a.sav.3f2a9c1e.20261222T061555Z.000.bak"},
    {"PlainImage", "a.sav"},
};

class ForeignNameTest : public testing::TestWithParam<ForeignCase>
{
};

TEST_P(ForeignNameTest, IsNotOurs)
{
    EXPECT_FALSE(ParseBackupName(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(BackupName, ForeignNameTest, testing::ValuesIn(kForeign),
                         test::CaseName());

struct FolderCase
{
    const char* name;
    const char* home; // nullptr: unset
    // When nullptr, the exact path depends on the account running the test, so only its shape is
    // checked.
    const char* expected;
};

#ifdef _WIN32
// The known folder stands in for a variable that is unset or relative.
constexpr const char* kKnownFolder = nullptr;
// The variable's own separators are kept and one is added only if the value lacks it, so C:/st/
// keeps its slashes while the part appended to it has backslashes.
const FolderCase kFolders[] = {
    {"Set", "C:\\st", "C:\\st\\Tarnwick\\backups\\"},
    {"WithSeparator", "C:\\st\\", "C:\\st\\Tarnwick\\backups\\"},
    {"ForwardSlash", "C:/st/", "C:/st/Tarnwick\\backups\\"},
    {"Share", "\\\\server\\home", "\\\\server\\home\\Tarnwick\\backups\\"},
    {"Unset", nullptr, kKnownFolder},
    {"Relative", "st", kKnownFolder},
};
#else
// A relative value counts as unset: st leads to the folder under HOME, just as no value does. A
// trailing slash is not doubled, so /st and /st/ give the same folder.
const FolderCase kFolders[] = {
    {"XdgSet", "/st", "/st/tarnwick/backups/"},
    {"XdgWithSlash", "/st/", "/st/tarnwick/backups/"},
    {"XdgUnset", nullptr, "/home/u/.local/state/tarnwick/backups/"},
    {"XdgRelative", "st", "/home/u/.local/state/tarnwick/backups/"},
};
#endif

class BackupFolderTest : public testing::TestWithParam<FolderCase>
{
};

TEST_P(BackupFolderTest, FollowsTheStateFolder)
{
    // Fixes HOME so that the cases falling back on it expect the same path on every machine.
    test::EnvGuard home("HOME", "/home/u");
    test::EnvGuard state(test::kStateHomeVariable, GetParam().home);
    const std::string folder = BackupFolder();
    if (GetParam().expected != nullptr)
    {
        EXPECT_EQ(folder, GetParam().expected);
    }
    else
    {
        // Skips the drive letter, which may differ: C:\Users gives the two characters after the C.
        EXPECT_EQ(folder.substr(1, 2), ":\\") << folder;
        EXPECT_TRUE(folder.ends_with("\\AppData\\Local\\Tarnwick\\backups\\")) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, BackupFolderTest, testing::ValuesIn(kFolders),
                         test::CaseName());

TEST_F(BackupsTest, EveryReplacingSaveKeepsTheFileItReplaces)
{
    EXPECT_EQ(Save("one").status, BackupStatus::NothingToKeep) << "a new file replaces nothing";
    EXPECT_FALSE(fs::exists(folder)) << "nor makes the folder";

    const BackupResult made = Save("two");
    EXPECT_EQ(made.status, BackupStatus::Made);
    // The image's folder ends in a separator, and parent_path of such a path only drops that
    // separator, which leaves the folder itself to compare with the backup's parent.
    EXPECT_EQ(fs::path(made.path).parent_path(),
              fs::path(ImageBackupFolder(image, place)).parent_path());
    EXPECT_EQ(Kept(), (std::vector<std::string>{"one"}));
    gNow += 60;
    Save("three");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(test::ReadText(image), "three");
}

TEST_F(BackupsTest, UnchangedFileIsNotKeptTwice)
{
    Save("one");
    Save("one");
    // The first save found no file and the second kept "one", so this is the first save whose
    // outgoing file equals the newest backup.
    const BackupResult again = Save("one");
    EXPECT_EQ(again.status, BackupStatus::Unchanged);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"one"}));
    // The outgoing file is still "one", so this save adds nothing either; it is the next one that
    // keeps "two".
    Save("two");
    Save("one");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"two", "one"}))
        << "only the newest backup is compared";
}

TEST_F(BackupsTest, SavesInOneSecondGetNamesThatStillSortByTime)
{
    // The first save has nothing to keep, so four saves leave three backups, all dated kMoment and
    // told apart by sequences 0, 1 and 2.
    for (const char* text : {"a", "b", "c", "d"})
        Save(text);
    const BackupList list = ListBackups(image, place);
    ASSERT_EQ(list.backups.size(), 3u);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"c", "b", "a"}));
    std::vector<std::string> names;
    for (const Backup& b : list.backups)
    {
        names.push_back(fs::path(b.path).filename().string());
        EXPECT_EQ(b.time, kMoment);
    }
    // The list runs newest first, so read backwards the names must rise as plain text.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
    EXPECT_EQ(ParseBackupName(names[0])->sequence, 2);

    gNow -= 3600; // the clock was set back
    // What goes into the backup here is "d". The clock now reads an hour before the newest backup,
    // yet the new one must still list above it.
    Save("e");
    EXPECT_EQ(Kept().front(), "d") << "a later backup never sorts below an earlier one";
}

TEST_F(BackupsTest, ABackupDatedAheadBlocksNoSave)
{
    gNow = kMoment + 365 * 24 * 3600; // the clock ran a year ahead
    Save("a");
    Save("b");
    gNow = kMoment; // and was put right
    // Each text differs from the last, so no save can count as unchanged. With "a" and "b" before
    // them, "c0" to "c28" make 31 backups, which is more than are kept, so pruning is tested under
    // the future date too.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Save("c" + std::to_string(i)).status, BackupStatus::Made);
    EXPECT_EQ(Kept().front(), "c28") << "the newest still sorts first";
    EXPECT_EQ(Kept().size(), static_cast<std::size_t>(kBackupsKept));
}

TEST_F(BackupsTest, SequenceGoesOnPast999)
{
    test::WriteText(image, "current");
    Save("first");
    const std::string made = ListBackups(image, place).backups[0].path;
    BackupName full = *ParseBackupName(fs::path(made).filename().string());
    full.sequence = 999;
    // Puts the backup directly into the backup folder instead of the image's own, so the next save
    // has to count a sequence it finds there.
    fs::rename(made, folder + FormatBackupName(full));

    EXPECT_EQ(Save("second").status, BackupStatus::Made);
    const BackupList list = ListBackups(image, place);
    ASSERT_EQ(list.backups.size(), 2u);
    // The clock has not moved, so the next sequence is 999 + 1. As text 1000 sorts below 999, so
    // the list has to compare the numbers to put "first" on top.
    EXPECT_EQ(ParseBackupName(fs::path(list.backups[0].path).filename().string())->sequence, 1000);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"first", "current"}));
}

// Backups made before the key grew to 64 bits carry the same hash folded to 32.
TEST_F(BackupsTest, BackupsWithTheOldShortKeyAreStillTheImages)
{
    test::WriteText(image, "old one");
    Save("current");
    const std::string made = ListBackups(image, place).backups[0].path;
    BackupName name = *ParseBackupName(fs::path(made).filename().string());
    const std::uint64_t hash = std::stoull(name.key, nullptr, 16);
    char folded[9];
    // Folds 64 bits to 32 by XOR of the two halves; the cast drops the upper one. For example
    // 9c41d07a3f2a9c1e gives 9c41d07a ^ 3f2a9c1e = a36b4c64. The buffer holds eight digits and the
    // terminator.
    std::snprintf(folded, sizeof folded, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
    name.key = folded;
    // Dates it a minute back so that it lists below the backup the next save makes.
    name.time -= 60;
    fs::rename(made, folder + FormatBackupName(name));

    gNow += 1;
    Save("newest");
    EXPECT_EQ(Kept(), (std::vector<std::string>{"current", "old one"}));
}

// The old key of an image, as backups made before the long key name it.
std::string FoldedKey(const std::string& key)
{
    const std::uint64_t hash = std::stoull(key, nullptr, 16);
    char folded[9];
    // The zero padding matters: a fold with leading zeros must still come out as eight digits, or
    // the name built from it would not parse.
    std::snprintf(folded, sizeof folded, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
    return folded;
}

// Old keys are short enough to be shared by two images of one name: their
// backups are never pruned, and where another image is seen to share the
// key, a restore cannot tell whose they are.
TEST_F(BackupsTest, OldKeyBackupsAreNeverPrunedAndASharedOldKeyIsSaidToBeUnsure)
{
    test::WriteText(image, "v0");
    Save("v1");
    const BackupName made =
        *ParseBackupName(fs::path(ListBackups(image, place).backups[0].path).filename().string());
    const std::string oldKey = FoldedKey(made.key);
    // These lie in the backup folder itself and are dated before every backup the saves make, so a
    // prune that counted them would take them first.
    for (int i = 0; i < kBackupsKept + 2; ++i)
        test::WriteText(folder + FormatBackupName({"game.sav", oldKey, kMoment - 1000 + i, 0}),
                        "old " + std::to_string(i));
    // Makes more long-key backups than are kept, so that pruning has something to remove on the
    // later rounds.
    for (int i = 0; i < kBackupsKept + 2; ++i)
    {
        gNow += 1;
        Save("v" + std::to_string(i + 2));
    }
    std::size_t old = 0;
    for (const Backup& b : ListBackups(image, place).backups)
    {
        // Adds 1 for each name with the old key. The dots on both sides keep the search from
        // matching inside a longer key.
        old += fs::path(b.path).filename().string().find("." + oldKey + ".") != std::string::npos;
        EXPECT_FALSE(b.unsure) << "no other image is seen to share the key";
    }
    EXPECT_EQ(old, static_cast<std::size_t>(kBackupsKept + 2)) << "old backups were pruned";

    // Another image of the same name, whose long key folds to the same old key.
    const std::uint64_t high = 0x12345678;
    // Solves high ^ low = oldKey for low. With the old key a36b4c64, low is 12345678 ^ a36b4c64 =
    // b15f1a1c and the long key is 12345678b15f1a1c. Both halves fit in 32 bits, so they do not
    // overlap when joined.
    const std::uint64_t low = high ^ std::stoull(oldKey, nullptr, 16);
    char other[17];
    std::snprintf(other, sizeof other, "%016llx",
                  static_cast<unsigned long long>((high << 32) | low));
    test::WriteText(folder + FormatBackupName({"game.sav", other, kMoment, 0}), "theirs");
    // The one added file is enough to make the old-key backups unsure; those under the image's
    // long key stay certain.
    for (const Backup& b : ListBackups(image, place).backups)
        EXPECT_EQ(b.unsure, fs::path(b.path).filename().string().find("." + oldKey + ".") !=
                                std::string::npos)
            << b.path;
}

TEST_F(BackupsTest, AFileUnderTheNextNameIsNeverReplaced)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoSymlinks;
    test::WriteText(image, "one");
    Save("two");
    const std::string made = ListBackups(image, place).backups[0].path;
    BackupName next = *ParseBackupName(fs::path(made).filename().string());
    // The first backup took sequence 0 and the clock stands still, so 1 is what the next backup
    // would be called.
    next.sequence = 1;
    // Someone else's file, through a link that carries the next backup's name.
    const std::string victim = dir.file("victim.txt");
    test::WriteText(victim, "not a backup");
    const std::string own = ImageBackupFolder(image, place);
    // A link shows both ways of going wrong: writing through it would change the victim, and
    // replacing it would leave a plain file. Both are checked below.
    fs::create_symlink(victim, own + FormatBackupName(next));

    const BackupResult result = Save("three");
    EXPECT_EQ(result.status, BackupStatus::Made);
    EXPECT_EQ(ParseBackupName(fs::path(result.path).filename().string())->sequence, 2);
    EXPECT_EQ(test::ReadText(victim), "not a backup");
    EXPECT_TRUE(fs::is_symlink(own + FormatBackupName(next)));
    // The link is left out of the list although its name is well formed.
    EXPECT_EQ(Kept(), (std::vector<std::string>{"two", "one"}));
}

TEST_F(BackupsTest, BackupsAreNoMoreOpenThanTheImageInAPrivateFolder)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoModes;
    for (const unsigned mode : {0644u, 0640u, 0600u, 0400u})
    {
        SCOPED_TRACE(mode);
        test::WriteText(image, "image " + std::to_string(mode));
        fs::permissions(image, fs::perms(mode));
        const BackupResult made = BackUp(image, ReadOnDisk(image, RealFileSystem()), place);
        ASSERT_EQ(made.status, BackupStatus::Made);
        EXPECT_EQ(static_cast<unsigned>(fs::status(made.path).permissions()), mode & 0600u);
        fs::permissions(image, fs::perms(0600));
    }
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0700));
}

TEST_F(BackupsTest, KeepsTheTwentyNewestAndRemovesNothingElse)
{
    // What shares the folder: another image of the same name elsewhere,
    // names that are not ours, and a folder under one of our names.
    fs::create_directories(folder);
    const std::string other = dir.file("elsewhere/game.sav");
    fs::create_directories(dir.file("elsewhere"));
    test::WriteText(folder + "notes.txt", "mine");
    test::WriteText(folder + "game.sav.zzzzzzzz.20200101T000000Z.000.sav", "not ours");
    test::WriteText(image, "v0");
    test::WriteText(other, "other 0");
    // Leaves one backup, "other 0", that shares the image's file name but belongs to another path.
    Save("other 1", other);
    const std::string oursButAFolder =
        folder + FormatBackupName({"game.sav", "00000000", kMoment, 0});
    fs::create_directory(oursButAFolder);

    for (int i = 1; i <= 25; ++i)
    {
        gNow += 1;
        Save("v" + std::to_string(i));
    }
    std::vector<std::string> expected;
    // Save number i keeps the text before it, so 25 saves keep "v0" to "v24", and the twenty
    // newest of those are "v24" down to "v5".
    for (int i = 24; i >= 5; --i)
        expected.push_back("v" + std::to_string(i));
    EXPECT_EQ(Kept(), expected);
    EXPECT_EQ(Kept(other), (std::vector<std::string>{"other 0"}));
    EXPECT_EQ(test::ReadText(folder + "notes.txt"), "mine");
    EXPECT_TRUE(fs::exists(folder + "game.sav.zzzzzzzz.20200101T000000Z.000.sav"));
    EXPECT_TRUE(fs::is_directory(oursButAFolder));
}

// What a backup held when it was kept is recorded: one written since lists
// as changed, whatever its length; one without a record lists as before.
TEST_F(BackupsTest, AListingTellsABackupWrittenSinceItWasKept)
{
    test::WriteText(image, "zero");
    for (const char* text : {"four", "one", "two", "three"})
    {
        gNow += 1;
        Save(text);
    }
    std::vector<Backup> backups = ListBackups(image, place).backups;
    ASSERT_EQ(backups.size(), 4u);
    if (!backups[0].record)
        GTEST_SKIP() << "files here keep no notes";
    for (const Backup& b : backups)
        EXPECT_TRUE(StillAsKept(b, test::ReadAll(b.path))) << b.path;
    test::WriteText(backups[0].path, "TWO!"); // as long as it was
    test::WriteText(backups[1].path, "one, then more");
    // A new file under the backup's name has no record.
    test::WriteText(dir.file("four"), "FOUR");
    fs::rename(dir.file("four"), backups[2].path);

    backups = ListBackups(image, place).backups;
    ASSERT_EQ(backups.size(), 4u);
    std::vector<bool> still;
    for (const Backup& b : backups)
        still.push_back(StillAsKept(b, test::ReadAll(b.path)));
    EXPECT_EQ(still, (std::vector<bool>{false, false, true, true}));
}

// However many files of the user's own a sweep finds under temporary names
// beside the image and keeps, the backups of the user's saves stay.
TEST_F(BackupsTest, FilesFoundUnderTemporaryNamesNeverPushOutTheBackupsOfSaves)
{
    test::WriteText(image, "v0");
    for (int i = 1; i <= 21; ++i)
    {
        gNow += 1;
        Save("v" + std::to_string(i));
    }
    for (int i = 0; i < 25; ++i)
    {
        char tag[16];
        std::snprintf(tag, sizeof tag, "stale%03d", i);
        test::WriteText(dir.file(SwapFileName("game.sav", tag)), "left " + std::to_string(i));
    }
    // Kept as the save's sweep keeps them.
    struct KeepAsBackup : StaleTempKeeper
    {
        KeepAsBackup(const std::string& image, const BackupPlace& place)
            : image_(image), place_(place)
        {
            EXPECT_EQ(RealFileSystem().Inspect(image, target), 0);
        }
        bool Keep(const OnDisk& stale) override
        {
            return BackUp(image_, stale, place_, &target).status == BackupStatus::Made;
        }
        const std::string& image_;
        const BackupPlace& place_;
        ReplaceTarget target;
    } keeper(image, place);
    gNow += 1;
    SweepStaleTemps(RealFileSystem(), keeper.target, &keeper);
    ASSERT_EQ(dir.entries(), (std::vector<std::string>{"game.sav", "state"}));
    gNow += 1;
    Save("v22");

    std::vector<std::string> saves;
    std::size_t found = 0;
    for (const Backup& b : ListBackups(image, place).backups)
    {
        if (ParseBackupName(fs::path(b.path).filename().string())->found)
            ++found;
        else
            saves.push_back(test::ReadText(b.path));
    }
    std::vector<std::string> expected;
    for (int i = 21; i >= 2; --i)
        expected.push_back("v" + std::to_string(i));
    EXPECT_EQ(saves, expected);
    EXPECT_EQ(found, static_cast<std::size_t>(kBackupsKept));
}

TEST_F(BackupsTest, NextBackupClearsTheTemporaryFilesACrashLeftForThisImage)
{
    test::WriteText(image, "one");
    Save("two");
    const std::string ours = FormatBackupName({"game.sav", "00000000", kMoment, 0});
    BackupName killed =
        *ParseBackupName(fs::path(ListBackups(image, place).backups[0].path).filename().string());
    // Not the next sequence in line: leftovers are known by the image they belong to, not by the
    // name the coming backup will use.
    killed.sequence = 5;
    const std::string stale = TempFileName(FormatBackupName(killed), "abcd1234");
    const std::string otherImage = TempFileName(ours, "abcd1234");
    const std::string own = ImageBackupFolder(image, place);
    test::WriteText(own + stale, "cut short");
    test::WriteText(own + otherImage, "cut short");

    Save("three");
    EXPECT_FALSE(fs::exists(own + stale));
    EXPECT_TRUE(fs::exists(own + otherImage)) << "another image's is left to it";
}

// An image name so long that a backup's temporary name cannot hold the
// backup's name whole: a crashed backup's file is still known and cleared.
TEST_F(BackupsTest, ACrashedBackupOfALongNamedImageIsClearedToo)
{
    const std::string longImage = dir.file(std::string(246, 'n') + ".sav");
    test::WriteText(longImage, "one");
    Save("two", longImage);
    BackupName killed = *ParseBackupName(
        fs::path(ListBackups(longImage, place).backups[0].path).filename().string());
    killed.sequence = 5;
    const std::string stale = TempFileName(FormatBackupName(killed), "abcd1234");
    ASSERT_LE(stale.size(), 255u);
    const std::string own = ImageBackupFolder(longImage, place);
    test::WriteText(own + stale, "cut short");

    Save("three", longImage);
    EXPECT_FALSE(fs::exists(own + stale));
    EXPECT_EQ(Kept(longImage), (std::vector<std::string>{"two", "one"}));
}

TEST_F(BackupsTest, ABackupOfNothingNewStillClearsACrashedBackupsTemporaryFile)
{
    test::WriteText(image, "one");
    Save("two");
    const std::string newest = ListBackups(image, place).backups[0].path;
    const std::string stale = ImageBackupFolder(image, place) +
                              TempFileName(fs::path(newest).filename().string(), "abcd1234");
    test::WriteText(stale, "cut short");
    // The image held "two" after the save. Putting "one" back makes the next backup find nothing
    // new, so the clearing has to happen on that path as well.
    test::WriteText(image, "one"); // the newest backup holds it already

    EXPECT_EQ(Save("two").status, BackupStatus::Unchanged);
    EXPECT_FALSE(fs::exists(stale));
}

// An image moved to another folder finds the backups made under its old
// path once it holds what one of them holds; another image of the same
// name, which holds none of theirs, does not.
TEST_F(BackupsTest, AMovedImageFindsTheBackupsOfItsOldPath)
{
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    const std::string before = dir.file("a/game.sav");
    test::WriteText(before, "one");
    Save("two", before);
    Save("one", before);
    const std::string moved = dir.file("b/game.sav");
    fs::rename(before, moved);
    EXPECT_EQ(Kept(moved), (std::vector<std::string>{"two", "one"}));

    const std::string other = dir.file("game.sav");
    test::WriteText(other, "three");
    EXPECT_TRUE(Kept(other).empty());
}

TEST_F(BackupsTest, ALinkAndItsFileShareTheirBackups)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoSymlinks;
    test::WriteText(image, "one");
    // The target is relative and so resolves against the folder of the link, which is where the
    // image lies.
    fs::create_symlink("game.sav", dir.file("link.sav"));
    Save("two", dir.file("link.sav"));
    EXPECT_EQ(Kept(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(Kept(dir.file("link.sav")), (std::vector<std::string>{"one"}));
    // No folder sub is made in this test, so the path has to be reduced by its text to be known as
    // the same image.
    EXPECT_EQ(ListBackups(dir.file("./sub/../game.sav"), place).backups.size(), 1u);
}

TEST_F(BackupsTest, FolderThatCannotBeMadeFailsAndWritesNothing)
{
    test::WriteText(dir.file("state"), "a file where the folder would go");
    test::WriteText(image, "one");
    const BackupResult result = BackUp(image, ReadOnDisk(image, RealFileSystem()), place);
    EXPECT_EQ(result.status, BackupStatus::Failed);
    EXPECT_EQ(result.error, ENOTDIR);
    EXPECT_EQ(test::ReadText(dir.file("state")), "a file where the folder would go");
}

// Faults the tests cannot cause as root: the seam fails the backup's own
// replace, and only that one.
struct WriteFaultCase
{
    const char* name;
    FileStep step;
    int error;
};

const WriteFaultCase kWriteFaults[] = {
    {"DiskFull", FileStep::Write, ENOSPC},
    {"NoPermission", FileStep::Create, EACCES},
    {"RenameFails", FileStep::Rename, EIO},
};

// Takes the parameter through WithParamInterface because BackupsTest already derives from
// testing::Test; TestWithParam would bring in a second one.
class BackupWriteFault : public BackupsTest, public testing::WithParamInterface<WriteFaultCase>
{
};

TEST_P(BackupWriteFault, FailsWithNothingLeftInTheFolder)
{
    test::WriteText(image, "one");
    fs::create_directories(folder);
    test::FailingFileSystem failing;
    failing.failAt = GetParam().step;
    failing.error = GetParam().error;
    failing.onlyIn = folder;
    const BackupResult result =
        BackUp(image, ReadOnDisk(image, RealFileSystem()), {folder, failing, &TestClock});
    EXPECT_EQ(result.status, BackupStatus::Failed);
    EXPECT_EQ(result.error, GetParam().error);
    EXPECT_EQ(test::BackupFilesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(test::ReadText(image), "one");
}

INSTANTIATE_TEST_SUITE_P(Faults, BackupWriteFault, testing::ValuesIn(kWriteFaults),
                         test::CaseName());

struct CanCase
{
    const char* name;
    // Compared as text in the test, so the spelling must match. "no folder" has no branch there:
    // it is the plain set-up with an image and nothing else, which a misspelt situation would
    // silently become.
    const char* situation;
    int error;
};

const CanCase kCanCases[] = {
    {"NoImageNeedsNoBackup", "no image", 0},
    {"FolderStillToBeMade", "no folder", 0},
    {"FolderExists", "folder", 0},
    {"AFileWhereTheFolderGoes", "file in the way", ENOTDIR},
    {"ImageTooLargeToKeep", "large image", EFBIG},
};

class CanBackUpTest : public BackupsTest, public testing::WithParamInterface<CanCase>
{
};

TEST_P(CanBackUpTest, SaysWhatBackUpWouldWithoutMakingAnything)
{
    const std::string situation = GetParam().situation;
    if (situation != "no image")
        test::WriteText(image, "one");
    if (situation == "folder")
        fs::create_directories(folder);
    if (situation == "file in the way")
        test::WriteText(dir.file("state"), "in the way");
    if (situation == "large image")
        test::WriteAll(image, std::vector<std::uint8_t>(kMaxBackupBytes + 1, 0x55));
    const std::vector<std::string> before = dir.entries();
    const std::vector<std::string> inFolder = test::NamesIn(folder);

    EXPECT_EQ(CanBackUp(image, ReadOnDisk(image, RealFileSystem()), place), GetParam().error);
    EXPECT_EQ(dir.entries(), before);
    EXPECT_EQ(test::NamesIn(folder), inFolder);
}

INSTANTIATE_TEST_SUITE_P(Situations, CanBackUpTest, testing::ValuesIn(kCanCases), test::CaseName());

TEST_F(BackupsTest, FileTooLargeForAnImageIsNotCopied)
{
    test::WriteAll(image, std::vector<std::uint8_t>(kMaxBackupBytes + 1, 0x55));
    const BackupResult result = BackUp(image, ReadOnDisk(image, RealFileSystem()), place);
    EXPECT_EQ(result.status, BackupStatus::Failed);
    EXPECT_EQ(result.error, EFBIG);
}

TEST_F(BackupsTest, NothingToKeepOfNoFileAndNoCopyOfAFolder)
{
    fs::create_directory(dir.file("afolder"));
    const std::string missing = dir.file("missing/x.sav");
    EXPECT_EQ(BackUp(missing, ReadOnDisk(missing, RealFileSystem()), place).status,
              BackupStatus::NothingToKeep);
    const BackupResult folderResult =
        BackUp(dir.file("afolder"), ReadOnDisk(dir.file("afolder"), RealFileSystem()), place);
    EXPECT_EQ(folderResult.status, BackupStatus::Failed);
    EXPECT_EQ(folderResult.error, EISDIR);
    EXPECT_FALSE(fs::exists(folder));
}

// Backups made before each image had a folder of its own lie in the backup
// folder itself. They are listed and restored from there; the image's first
// write with a backup moves its own into its folder and prunes them there,
// and from then on its saves list that folder alone, never reading what
// other images keep.
TEST_F(BackupsTest, FlatBackupsMoveIntoTheImagesFolderOnceAndAreNotListedAgain)
{
    test::WriteText(image, "v0");
    Save("v1");
    const std::string own = ImageBackupFolder(image, place);
    const std::string key =
        ParseBackupName(fs::path(ListBackups(image, place).backups[0].path).filename().string())
            ->key;
    // A backup folder of the older layout, which no save has looked through.
    fs::remove_all(own);
    fs::remove_all(folder + "flat-backups");
    std::vector<std::string> expected{"v1"};
    for (int i = 0; i < kBackupsKept + 3; ++i)
    {
        const std::string text = "flat " + std::to_string(i);
        test::WriteText(folder + FormatBackupName({"game.sav", key, kMoment - 1000 + i, 0}), text);
        if (i > 3)
            expected.insert(expected.begin() + 1, text);
    }
    const std::string oldKeyed = FormatBackupName({"game.sav", FoldedKey(key), kMoment - 2000, 0});
    test::WriteText(folder + oldKeyed, "old key");
    expected.push_back("old key");
    const std::string others = FormatBackupName({"other.sav", key, kMoment, 0});
    test::WriteText(folder + others, "another image's");
    ASSERT_EQ(ListBackups(image, place).backups.size(), static_cast<std::size_t>(kBackupsKept + 4));

    struct Yes : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return true; }
    } yes;
    RestoreRequest restore(image, 1, place);
    restore.force = true;
    gNow += 1;
    EXPECT_EQ(test::EndOf(RunRestore(restore, yes).outcome), RestoreStatus::Ok);
    EXPECT_EQ(test::ReadText(image), "flat " + std::to_string(kBackupsKept + 2));
    EXPECT_EQ(Kept(), expected);
    // Only the old key's, which may be another image's as well, stays.
    std::vector<std::string> flat;
    for (const std::string& name : test::BackupFilesIn(folder))
    {
        if (name.starts_with("flat-backups"))
            continue; // what the first save wrote down of the flat backups
        if (fs::path(name).has_parent_path())
            EXPECT_EQ(fs::path(folder + name).parent_path(), fs::path(own).parent_path());
        else
            flat.push_back(name);
    }
    EXPECT_EQ(flat, (std::vector<std::string>{oldKeyed, others}));

    test::StepFileSystem counting;
    gNow += 1;
    test::WriteText(image, "v2");
    EXPECT_EQ(
        BackUp(image, ReadOnDisk(image, RealFileSystem()), {folder, counting, &TestClock}).status,
        BackupStatus::Made);
    EXPECT_EQ(counting.lists[test::StepFileSystem::Folder(folder)], 0);
    EXPECT_EQ(counting.lists[test::StepFileSystem::Folder(own)], 1);
    for (const std::string& step : counting.steps)
        EXPECT_EQ(step.find(others), std::string::npos) << step;
}

// The first save to look through the backup folder for flat backups writes
// down what it found, and later first saves look only there. What is written
// down, or not, must never hide an image's flat backups: those it does not
// name are still listed, and moved wherever the folder is read instead.
enum class Before
{
    Nothing,
    ListedByAnotherImage, // another image's first save wrote the list after them
    CopiedInAfterTheList, // the list was written before they came
    ListOfAnotherUser,    // and the list is another user's (root only)
    ListLeftHalfMade,     // a save killed while it wrote the list
    FolderLeftEmpty,      // a save killed after making the image's folder
};

struct FlatListCase
{
    const char* name;
    Before before;
    bool moved; // into the image's folder, rather than left where they are
};

const FlatListCase kFlatListCases[] = {
    {"NoListYet", Before::Nothing, true},
    {"ListedByAnotherImage", Before::ListedByAnotherImage, true},
    {"CopiedInAfterTheList", Before::CopiedInAfterTheList, false},
    {"ListOfAnotherUser", Before::ListOfAnotherUser, true},
    {"ListLeftHalfMade", Before::ListLeftHalfMade, true},
    {"FolderLeftEmptyByAKilledSave", Before::FolderLeftEmpty, true},
};

class FlatListTest : public BackupsTest, public testing::WithParamInterface<FlatListCase>
{
};

TEST_P(FlatListTest, NeverHidesTheImagesFlatBackups)
{
    const FlatListCase& c = GetParam();
    if (c.before == Before::ListOfAnotherUser)
    {
#ifdef _WIN32
        GTEST_SKIP() << test::kNoOwners;
#else
        if (::geteuid() != 0)
            GTEST_SKIP() << "making files of other owners needs root";
#endif
    }
    test::WriteText(image, "now");
    fs::create_directories(folder);
    const std::string own = ImageBackupFolder(image, place);
    const std::string key = fs::path(own).parent_path().filename().string().substr(9);
    const std::string other = dir.file("other.sav");
    test::WriteText(other, "other 0");
    std::vector<std::string> flat;
    const auto writeFlat = [&]
    {
        for (int i = 0; i < 3; ++i)
        {
            flat.push_back(FormatBackupName({"game.sav", key, kMoment - 100 + i, 0}));
            test::WriteText(folder + flat.back(), "flat " + std::to_string(i));
        }
    };
    if (c.before == Before::Nothing || c.before == Before::ListedByAnotherImage ||
        c.before == Before::ListLeftHalfMade)
        writeFlat();
    if (c.before == Before::ListLeftHalfMade)
        fs::create_directories(folder + "flat-backups.new");
    else if (c.before != Before::Nothing)
        Save("other 1", other);
    if (c.before == Before::FolderLeftEmpty)
        fs::create_directories(own);
#ifndef _WIN32
    if (c.before == Before::ListOfAnotherUser)
    {
        const std::string mark = folder + "flat-backups";
        ASSERT_EQ(::chown(mark.c_str(), 2002, 2002), 0);
        for (const auto& list : fs::directory_iterator(mark))
        {
            ASSERT_EQ(::chown(list.path().c_str(), 2002, 2002), 0) << list.path();
        }
    }
#endif
    if (flat.empty())
        writeFlat();

    EXPECT_EQ(Save("later").status, BackupStatus::Made);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"now", "flat 2", "flat 1", "flat 0"}));
    for (const std::string& name : flat)
    {
        EXPECT_EQ(fs::exists(own + name), c.moved) << name;
        EXPECT_EQ(fs::exists(folder + name), !c.moved) << name;
    }
    // Another image's backups are its own still.
    const bool otherSaved = c.before != Before::Nothing && c.before != Before::ListLeftHalfMade;
    EXPECT_EQ(Kept(other),
              otherSaved ? std::vector<std::string>{"other 0"} : std::vector<std::string>{});
    // The list is there, whole, once a save has looked.
    EXPECT_TRUE(fs::is_directory(folder + "flat-backups"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FlatListTest, testing::ValuesIn(kFlatListCases), test::CaseName());

// A backup folder that is there already must be the user's alone, or the
// backups in it are another user's to list and delete; so must the image's
// own folder in it. Run as root, which makes the other owners.
struct PrivateCase
{
    const char* name;
    unsigned mode;      // of the folder, made beforehand; 0: none there
    unsigned owner;     // of that folder; 0: the user's own
    int error;          // of CanBackUp and BackUp
    bool own = false;   // that folder is the image's own, in a backup folder of the user's
    bool above = false; // that folder is the one that holds the backup folder
    bool link = false;  // and the backup folder in it a link of that owner's to a private folder
};

const PrivateCase kPrivateCases[] = {
    {"MadeFresh", 0, 0, 0},
    {"TheUsersAlone", 0700, 0, 0},
    {"OthersMayOnlyRead", 0755, 0, 0},
    {"ItsGroupMayWrite", 0770, 0, kFolderOpenToOthers},
    {"AnyoneMayWrite", 0777, 0, kFolderOpenToOthers},
    {"SharedAndSticky", 01777, 0, kFolderOpenToOthers},
    {"AnotherUsers", 0700, 2002, kFolderNotYours},
    {"AnotherUsersOpenToAll", 0777, 2002, kFolderNotYours},
    {"ImagesFolderTheUsersAlone", 0700, 0, 0, true},
    {"ImagesFolderAnyoneMayWrite", 0777, 0, kFolderOpenToOthers, true},
    {"ImagesFolderAnotherUsers", 0700, 2002, kFolderNotYours, true},
    // Another user who may move the backup folder could put one of theirs,
    // or a link to one of the user's own private folders, in its place.
    {"AboveAnyoneMayWrite", 0777, 0, kFolderAboveOpenToOthers, false, true},
    {"AboveAnotherUsers", 0755, 2002, kFolderAboveNotYours, false, true},
    {"AboveSharedAndSticky", 01777, 2002, 0, false, true},
    {"ALinkOfAnotherUsers", 01777, 2002, kFolderAboveNotYours, false, true, true},
};

class PrivateBackupFolder : public BackupsTest, public testing::WithParamInterface<PrivateCase>
{
};

TEST_P(PrivateBackupFolder, IsUsedOnlyWhenItIsTheUsersAlone)
{
#ifdef _WIN32
    GTEST_SKIP() << test::kNoOwners;
#else
    const PrivateCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "making folders of other owners needs root";
    test::WriteText(image, "one");
    const std::string premade =
        c.own ? ImageBackupFolder(image, place) : (c.above ? dir.file("state/tarnwick") : folder);
    if (c.mode != 0)
    {
        fs::create_directories(premade);
        ASSERT_EQ(::chown(premade.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(premade.c_str(), c.mode), 0);
    }
    const std::string privateFolder = dir.file("private");
    if (c.link)
    {
        fs::create_directories(privateFolder);
        fs::create_directory_symlink(privateFolder, dir.file("state/tarnwick/backups"));
        ASSERT_EQ(::lchown(dir.file("state/tarnwick/backups").c_str(), c.owner, c.owner), 0);
    }

    EXPECT_EQ(CanBackUp(image, ReadOnDisk(image, RealFileSystem()), place), c.error);
    const BackupResult result = BackUp(image, ReadOnDisk(image, RealFileSystem()), place);
    EXPECT_EQ(result.error, c.error);
    if (c.error != 0)
    {
        EXPECT_EQ(result.status, BackupStatus::Failed);
        EXPECT_TRUE(c.link ? fs::is_empty(privateFolder) : fs::is_empty(premade));
        // The refusal names the folder refused, not the one below or above.
        const auto bare = [](std::string p)
        {
            while (p.size() > 1 && p.back() == '/')
                p.pop_back();
            return p;
        };
        EXPECT_EQ(bare(RefusedBackupFolder(image, place, c.error)),
                  bare(c.link ? dir.file("state/tarnwick/backups") : premade));
        return;
    }
    EXPECT_EQ(result.status, BackupStatus::Made);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"one"}));
    // Each folder made on the way is the user's alone.
    for (const std::string& made :
         {dir.file("state"), dir.file("state/tarnwick"), folder, ImageBackupFolder(image, place)})
    {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        if (made == premade)
            continue;
        EXPECT_EQ(st.st_uid, ::geteuid()) << made;
        if (c.mode == 0)
        {
            EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
        }
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Folders, PrivateBackupFolder, testing::ValuesIn(kPrivateCases),
                         test::CaseName());

} // namespace
} // namespace tarnwick
