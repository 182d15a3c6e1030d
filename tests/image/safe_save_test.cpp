/*
 * Runs saves and restores of an image on a real temporary folder and compares the bytes left in
 * the image and in its backups with what each operation reported. The fixture holds the image
 * path, the backup folder and short calls into the save and restore code; the parameterized suites
 * build on it with tables of cases. Faults and rivals enter through a file system handed over in
 * the BackupPlace, whose hooks run in the middle of a save. Setup and checks go straight to the
 * disk, so they do not trigger those hooks. The suites on owners, links and planted files are for
 * systems other than Windows.
 */
#include "image/safe_save.h"
#include "image/save_conversation.h"
#include "io/file_system.h"
#include "io/replace.h"
#include "io/temp_names.h"
#include "support/outcome_ends.h"

#include "image/image_bytes.h"
#include "io/write_lock.h"
#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>
#ifndef _WIN32
#include "io/file_system_posix.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using namespace tarnwick::test::image;
namespace fs = std::filesystem;
using Images = std::vector<std::vector<std::uint8_t>>;

// The two records differ, so the images of A, of B and of both differ in their bytes. The tests
// rely on this to tell which save a file holds.
const SlotRecord kA = BlockEntry(60, 0, "A");
const SlotRecord kB = BlockEntry(70, 1, "B");
// Ends the chain: a save state with no body.
const SlotRecord kStop = Entry(48, 0, "STOP");

// An image on disk, its backups in a folder of their own.
class SafeSaveTest : public testing::Test
{
  protected:
    // The bytes a save of these entries must leave. They come from BuildImage, so the tests check
    // where an image ends up and whether it is whole, not whether its format is right.
    std::vector<std::uint8_t> Image(const std::vector<SlotRecord>& entries)
    {
        return BuildImage(PaneOf(entries));
    }
    // A save as the front ends make one.
    test::SaveEnded Save(const PaneSlots& pane, BackupPolicy policy, const BackupPlace& where)
    {
        return test::SaveOver(pane, image, policy, where);
    }
    // Number 1 is the newest backup and higher numbers are older; 0 also asks for the newest. The
    // numbers are counted afresh for each request, so a restore that keeps the current file moves
    // the others on by one.
    RestoreResult Restore(const std::string& path, int number, BackupPolicy policy,
                          const BackupPlace& where)
    {
        RestoreRequest request(path, number, where);
        request.policy = policy;
        AnswerNo answers;
        return RunRestore(request, answers);
    }
    // The contents of the backups, newest first, in the order ListBackups gives them. It lists
    // through place and its real file system, so a failing or watching seam of the test neither
    // disturbs this look nor is set off by it.
    Images Kept()
    {
        Images images;
        for (const Backup& b : ListBackups(image, place).backups)
            images.push_back(test::ReadAll(b.path));
        return images;
    }

    // The order of these members matters: image and folder are made from dir, and place from
    // folder, and C++ initializes members in the order they are declared.
    test::TempDir dir;
    std::string image = dir.file("game.sav");
    // The slash at the end is needed, because tests append a backup's file name to this string
    // directly. The folder itself is not made here, which lets a test check that a refused save
    // did not create it.
    std::string folder = dir.file("backups/");
    BackupPlace place{folder, RealFileSystem(), nullptr};
};

TEST_F(SafeSaveTest, SaveKeepsTheReplacedImage)
{
    const test::SaveEnded first = Save(PaneOf({kA}), BackupPolicy::Required, place);
    EXPECT_EQ(first.status, SaveStatus::Ok);
    // There was no image before the first save, so even a required backup has nothing to copy and
    // the save still succeeds.
    EXPECT_EQ(first.backup.status, BackupStatus::NothingToKeep);

    const test::SaveEnded second = Save(PaneOf({kA, kB}), BackupPolicy::Required, place);
    EXPECT_EQ(second.status, SaveStatus::Ok);
    EXPECT_EQ(second.backup.status, BackupStatus::Made);
    EXPECT_EQ(test::ReadAll(image), Image({kA, kB}));
    EXPECT_EQ(Kept(), Images{Image({kA})});
}

TEST_F(SafeSaveTest, FailedBackupWritesNothingUnlessTheUserSavesWithout)
{
    test::WriteAll(image, Image({kA}));
    test::FailingFileSystem failing;
    failing.failAt = FileStep::Write;
    failing.error = ENOSPC;
    // The fault is confined to the backup folder, so the image could still be written. That it
    // keeps A shows that the save stopped because of the backup.
    failing.onlyIn = folder;
    const BackupPlace full{folder, failing, nullptr};

    const test::SaveEnded refused = Save(PaneOf({kB}), BackupPolicy::Required, full);
    EXPECT_EQ(refused.status, SaveStatus::BackupFailed);
    EXPECT_EQ(refused.backup.error, ENOSPC);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));

    // The same failing place is used again. With no backup asked for, nothing is written in the
    // folder, so the fault is not met and B goes into the image.
    const test::SaveEnded saved = Save(PaneOf({kB}), BackupPolicy::None, full);
    EXPECT_EQ(saved.status, SaveStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    EXPECT_TRUE(Kept().empty());
}

TEST_F(SafeSaveTest, TooLargeTouchesNeitherImageNorBackups)
{
    test::WriteAll(image, Image({kA}));
    const SlotRecord big = BlockEntry(32000, 0, "BIG");
    const test::SaveEnded result = Save(PaneOf({big, big, big}), BackupPolicy::Required, place);
    EXPECT_EQ(result.status, SaveStatus::TooLarge);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
    // The folder is missing because the size is refused before the backup step. A later check
    // would leave a folder, and perhaps a backup, for a save that never happened.
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SafeSaveTest, ListsEachBackupWithItsEntries)
{
    // The image starts with two entries. Saving A alone keeps those two as a backup, and saving an
    // empty pane then keeps A, so backup 1 has one entry and backup 2 has two.
    test::WriteAll(image, Image({kA, kB}));
    Save(PaneOf({kA}), BackupPolicy::Required, place);
    Save(PaneOf({}), BackupPolicy::Required, place);
    const ImageBackupList list = ListImageBackups(image, place);
    ASSERT_EQ(list.backups.size(), 2u);
    EXPECT_EQ(list.backups[0].backup.number, 1);
    EXPECT_EQ(list.backups[0].entries, 1);
    EXPECT_EQ(list.backups[1].backup.number, 2);
    EXPECT_EQ(list.backups[1].entries, 2);
}

TEST_F(SafeSaveTest, RestorePutsTheNewestBackKeepingTheCurrentFile)
{
    test::WriteAll(image, Image({kA}));
    Save(PaneOf({kB}), BackupPolicy::Required, place);

    const RestoreResult result = Restore(image, 0, BackupPolicy::Required, place);
    EXPECT_EQ(test::EndOf(result.outcome), RestoreStatus::Ok);
    EXPECT_EQ(result.restored.number, 1);
    EXPECT_EQ(test::BackupOf(result.outcome).status, BackupStatus::Made);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
    EXPECT_EQ(Kept(), (Images{Image({kB}), Image({kA})})) << "the restore is undoable";

    // The first restore kept B as the newest backup, so number 1 now means B and no longer A.
    // Asking for it undoes that restore.
    const RestoreResult undo = Restore(image, 1, BackupPolicy::Required, place);
    EXPECT_EQ(test::EndOf(undo.outcome), RestoreStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
}

TEST_F(SafeSaveTest, RestoreOfTheOldestOfAFullSetStillWorks)
{
    // Keeping the current file removes the oldest backup: the one asked for.
    std::vector<std::vector<std::uint8_t>> versions;
    // The loop saves once more than the number of backups kept, because the first save finds no
    // image to keep. Afterwards the set is exactly full: its oldest member is the first version
    // and the image holds the last.
    for (int i = 0; i <= kBackupsKept; ++i)
    {
        const SlotRecord entry = BlockEntry(static_cast<std::int16_t>(60 + i), 0, "V");
        versions.push_back(Image({entry}));
        Save(PaneOf({entry}), BackupPolicy::Required, place);
    }
    ASSERT_EQ(Kept().size(), static_cast<std::size_t>(kBackupsKept));
    // The oldest backup has the highest number. Its bytes must be in hand before the current file
    // is kept, since keeping that file pushes this very backup out of the full set.
    const RestoreResult result = Restore(image, kBackupsKept, BackupPolicy::Required, place);
    EXPECT_EQ(test::EndOf(result.outcome), RestoreStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), versions.front());
    EXPECT_EQ(Kept().front(), versions.back());
}

TEST_F(SafeSaveTest, RestoreOfANumberThatIsNotThereSaysWhatIs)
{
    test::WriteAll(image, Image({kA}));
    Save(PaneOf({kB}), BackupPolicy::Required, place);
    // One backup exists, so 2 is just past the end of the list and -1 lies below it. Both must be
    // refused with the list of what is there, and the image must stay as it was.
    for (int number : {2, -1})
    {
        const RestoreResult result = Restore(image, number, BackupPolicy::Required, place);
        EXPECT_EQ(test::EndOf(result.outcome), RestoreStatus::NoSuchBackup);
        EXPECT_EQ(result.available.backups.size(), 1u);
    }
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    // Number 0 asks for the newest backup, which does not exist for an image that was never saved.
    // The answer is the same as for a number out of range.
    EXPECT_EQ(test::EndOf(Restore(dir.file("never.sav"), 0, BackupPolicy::Required, place).outcome),
              RestoreStatus::NoSuchBackup);
}

// What happens to the backup the user chose between the list that showed it
// and the restore.
enum class Meanwhile
{
    Nothing,
    NewBackup, // a save keeps one more, so the numbers move on
    Removed,   // pruned, or removed by hand
    // The backup is still there when the restore lists the folder and vanishes just before its
    // bytes are read, so a check at listing time cannot catch it.
    RemovedAsRead,
};

// How the request names the backup. A number is a position that moves when a backup is added,
// while a file name or a path stays with one file.
enum class ChosenBy
{
    Number,
    FileName,
    Path,
    OtherName, // a name that is no backup's
};

struct ListedCase
{
    const char* name;
    Meanwhile meanwhile;
    ChosenBy by;
    RestoreStatus status;
};

// Suppose a save comes in between: the backups were B and A, and become A with B, then B, then A.
// Number 2 now means B, but the name and the path chosen earlier still lead to A, which is why
// those rows expect Ok.
const ListedCase kListedCases[] = {
    {"NameRestoresIt", Meanwhile::Nothing, ChosenBy::FileName, RestoreStatus::Ok},
    {"NameStillRestoresItAfterANewBackup", Meanwhile::NewBackup, ChosenBy::FileName,
     RestoreStatus::Ok},
    {"PathStillRestoresItAfterANewBackup", Meanwhile::NewBackup, ChosenBy::Path, RestoreStatus::Ok},
    {"NameOfARemovedOneIsGone", Meanwhile::Removed, ChosenBy::FileName, RestoreStatus::Gone},
    {"NameOfOneRemovedAsItIsReadIsGone", Meanwhile::RemovedAsRead, ChosenBy::FileName,
     RestoreStatus::Gone},
    {"NumberOfOneRemovedAsItIsReadIsGone", Meanwhile::RemovedAsRead, ChosenBy::Number,
     RestoreStatus::Gone},
    {"NameOfNoBackupIsNone", Meanwhile::Nothing, ChosenBy::OtherName, RestoreStatus::NoSuchBackup},
};

// Removes one file just before it is read.
class RemovingOnRead : public test::FailingFileSystem
{
  public:
    std::string path;
    FileBytes ReadFile(const std::string& file, std::size_t limit, bool whole) override
    {
        // An empty path removes nothing, so the seam acts as a plain file system until a test sets
        // it. The comparison is of text, so path must be spelled exactly as the restore will ask
        // for it; the test takes it from the backup list.
        if (!path.empty() && file == path)
            fs::remove(file);
        return FailingFileSystem::ReadFile(file, limit, whole);
    }
};

class ListedBackup : public SafeSaveTest, public testing::WithParamInterface<ListedCase>
{
};

TEST_P(ListedBackup, GoesBackAsListedOrNotAtAll)
{
    const ListedCase& c = GetParam();
    test::WriteAll(image, Image({kA}));
    Save(PaneOf({kB}), BackupPolicy::Required, place);
    Save(PaneOf({kA, kB}), BackupPolicy::Required, place);
    // The user picks backup 2, which holds A.
    const Backup chosen = ListBackups(image, place).backups.at(1);
    ASSERT_EQ(test::ReadAll(chosen.path), Image({kA}));

    // For one row the path is set after where has been built from this seam. That works because
    // the place refers to the seam and does not hold a copy, so the seam must also outlive the
    // restore.
    RemovingOnRead seam;
    const BackupPlace where{folder, seam, nullptr};
    if (c.meanwhile == Meanwhile::NewBackup)
        Save(PaneOf({kB, kA}), BackupPolicy::Required, place);
    else if (c.meanwhile == Meanwhile::Removed)
        fs::remove(chosen.path);
    else if (c.meanwhile == Meanwhile::RemovedAsRead)
        seam.path = chosen.path;
    // Both are taken after the change in between, because a new backup also replaces the image and
    // a removal lowers the count. What differs after the restore is then the work of the restore
    // alone.
    const std::vector<std::uint8_t> before = test::ReadAll(image);
    const std::size_t kept = Kept().size();

    // The request carries number 2 in every row, and a name, where one is set, takes precedence.
    // The row with notes.txt shows it: backup 2 exists, yet the restore must answer that there is
    // no such backup and not fall back on the number.
    RestoreRequest request(image, 2, where);
    if (c.by == ChosenBy::FileName)
        request.name = fs::path(chosen.path).filename().string();
    else if (c.by == ChosenBy::Path)
        request.name = chosen.path;
    else if (c.by == ChosenBy::OtherName)
        request.name = "notes.txt";
    AnswerNo answers;
    const RestoreResult result = RunRestore(request, answers);
    EXPECT_EQ(test::EndOf(result.outcome), c.status);
    if (c.status == RestoreStatus::Ok)
    {
        EXPECT_EQ(test::ReadAll(image), Image({kA}));
        EXPECT_EQ(Kept().front(), before) << "the file replaced is kept";
    }
    else
    {
        EXPECT_EQ(test::ReadAll(image), before);
        // A backup removed while it is read disappears after the count was taken, so one fewer is
        // expected. One removed beforehand is already missing from the count.
        const std::size_t removed = c.meanwhile == Meanwhile::RemovedAsRead ? 1 : 0;
        EXPECT_EQ(Kept().size(), kept - removed) << "no backup is made for a refused restore";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListedBackup, testing::ValuesIn(kListedCases), test::CaseName());

TEST_F(SafeSaveTest, RestoreOfADeletedImageMakesItAgain)
{
    test::WriteAll(image, Image({kA}));
    Save(PaneOf({kB}), BackupPolicy::Required, place);
    // The backups are found by the image's path, so they can still be listed once the image is
    // gone. With no current file there is nothing to keep, and a required backup does not stop the
    // restore.
    fs::remove(image);
    const RestoreResult result = Restore(image, 1, BackupPolicy::Required, place);
    EXPECT_EQ(test::EndOf(result.outcome), RestoreStatus::Ok);
    EXPECT_EQ(test::BackupOf(result.outcome).status, BackupStatus::NothingToKeep);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
}

TEST_F(SafeSaveTest, RestoreThatCannotKeepTheCurrentFileChangesNothing)
{
    test::WriteAll(image, Image({kA}));
    Save(PaneOf({kB}), BackupPolicy::Required, place);
    test::FailingFileSystem failing;
    // Creating files in the backup folder fails, but reading there still works. The first restore
    // can therefore read its backup and fails on keeping the current file; the second, which keeps
    // nothing, goes through with the same place.
    failing.failAt = FileStep::Create;
    failing.error = EACCES;
    failing.onlyIn = folder;
    const BackupPlace locked{folder, failing, nullptr};
    const RestoreResult result = Restore(image, 1, BackupPolicy::Required, locked);
    EXPECT_EQ(test::EndOf(result.outcome), RestoreStatus::BackupFailed);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    EXPECT_EQ(test::EndOf(Restore(image, 1, BackupPolicy::None, locked).outcome),
              RestoreStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
}

TEST_F(SafeSaveTest, RestoreOfAnOldBackupThatAnotherImageMayOwnIsRefused)
{
    test::WriteAll(image, Image({kA}));
    Save(PaneOf({kB}), BackupPolicy::Required, place);
    const Backup made = ListBackups(image, place).backups.at(0);
    BackupName name = *ParseBackupName(fs::path(made.path).filename().string());
    const std::uint64_t hash = std::stoull(name.key, nullptr, 16);
    // Folds the 64-bit key to 32 bits by combining its upper and lower halves with exclusive or.
    // The backup is then renamed to carry this shorter key of eight digits.
    const std::uint32_t folded = static_cast<std::uint32_t>((hash >> 32) ^ hash);
    char key[17];
    std::snprintf(key, sizeof key, "%08x", folded);
    name.key = key;
    // Moves the backup one minute back. The second file made below takes the same earlier time,
    // since it starts from the same name.
    name.time -= 60;
    fs::rename(made.path, folder + FormatBackupName(name));
    // Another image of the same name whose long key folds to the same.
    std::snprintf(key, sizeof key, "%016llx",
                  static_cast<unsigned long long>((std::uint64_t{1} << 32) | (folded ^ 1u)));
    name.key = key;
    test::WriteAll(folder + FormatBackupName(name), Image({kB, kB}));

    const RestoreResult result = Restore(image, 1, BackupPolicy::Required, place);
    EXPECT_EQ(test::EndOf(result.outcome), RestoreStatus::UnsureImage);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
}

TEST_F(SafeSaveTest, AReplaceThatFailsTakesItsBackupAway)
{
    test::WriteAll(image, Image({kA}));
    test::FailingFileSystem failing;
    failing.failAt = FileStep::Rename;
    // The backup can be made in full before the image's own rename fails, so an empty list at the
    // end means that the save removed it again.
    failing.onlyIn = image; // the image's rename, not the backup's
    const test::SaveEnded result =
        Save(PaneOf({kB}), BackupPolicy::Required, BackupPlace{folder, failing, nullptr});
    EXPECT_EQ(result.status, SaveStatus::FileError);
    EXPECT_EQ(result.file.failed, FileStep::Rename);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
    EXPECT_TRUE(Kept().empty()) << "a backup equal to the file that was not replaced";
}

TEST_F(SafeSaveTest, NoImageIsWrittenOverAFolderOrAPipe)
{
    fs::create_directory(dir.file("folder.sav"));
    std::vector<const char*> names{"folder.sav"};
    if (!test::kWindows)
    {
        // Opening a pipe can wait until someone opens its other end. The lock and the save must
        // both look at what the path is before they open it, or this test would hang instead of
        // failing.
        ASSERT_EQ(test::MakeFifo(dir.file("pipe.sav")), 0);
        names.push_back("pipe.sav");
    }
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        WriteLock lock;
        LockForWrite(path, lock);
        const test::SaveEnded result =
            test::SaveOver(PaneOf({kA}), path, BackupPolicy::Required, place);
        EXPECT_EQ(result.status, SaveStatus::FileError);
        EXPECT_EQ(result.file.failed, FileStep::Inspect);
    }
    EXPECT_TRUE(fs::is_directory(dir.file("folder.sav")));
    EXPECT_TRUE(test::kWindows || fs::is_fifo(dir.file("pipe.sav")));
    // The refusal comes while the path is inspected, before any backup, so the backup folder was
    // never made.
    EXPECT_FALSE(fs::exists(folder));
}

// What another writer does while the first one's new image is being flushed.
enum class Rival
{
    // The first two rivals take the write lock and therefore wait. The others stand for programs
    // that know nothing of the lock, so the writer has to notice their changes by looking at the
    // file.
    TarnwickSave,    // a second save: it waits, then replaces the first one's image
    TarnwickRestore, // a restore of the newest backup: it waits as well
    Rewritten,       // an emulator writes the file in place
    Grown,
    Shrunk,
    Replaced, // a new file renamed over it
    Removed,
    SameBytesLater, // the same bytes written again
};

struct RivalCase
{
    const char* name;
    Rival rival;
    // 1: inside the new image's flush; 2: the backup's, made once the image is
    // complete; 0: after the last look, as the new image is put in place.
    int flush;
    SaveStatus first;
};

// A rival that waits does not disturb the first save, which ends Ok. Any change from outside must
// end it as Changed, even when the same bytes were written again: the writer goes by more than the
// contents.
const RivalCase kRivalCases[] = {
    {"SecondSaveWaits", Rival::TarnwickSave, 1, SaveStatus::Ok},
    {"RestoreWaits", Rival::TarnwickRestore, 1, SaveStatus::Ok},
    {"RewrittenInPlace", Rival::Rewritten, 1, SaveStatus::Changed},
    {"Grown", Rival::Grown, 1, SaveStatus::Changed},
    {"Shrunk", Rival::Shrunk, 1, SaveStatus::Changed},
    {"ReplacedByRename", Rival::Replaced, 1, SaveStatus::Changed},
    {"Removed", Rival::Removed, 1, SaveStatus::Changed},
    {"SameBytesWrittenAgain", Rival::SameBytesLater, 1, SaveStatus::Changed},
    {"RewrittenDuringTheBackup", Rival::Rewritten, 2, SaveStatus::Changed},
    {"ReplacedDuringTheBackup", Rival::Replaced, 2, SaveStatus::Changed},
    {"RewrittenAsTheImageIsPutInPlace", Rival::Rewritten, 0, SaveStatus::Changed},
    {"ReplacedAsTheImageIsPutInPlace", Rival::Replaced, 0, SaveStatus::Changed},
};

class TwoWriters : public SafeSaveTest, public testing::WithParamInterface<RivalCase>
{
  protected:
    // The outside writer's change; what the file holds afterwards (none: no file).
    std::optional<std::vector<std::uint8_t>> Interfere(Rival rival)
    {
        const std::vector<std::uint8_t> theirs = Image({kB, kB});
        std::vector<std::uint8_t> now = test::ReadAll(image);
        switch (rival)
        {
        case Rival::Rewritten:
            test::WriteAll(image, theirs);
            return theirs;
        case Rival::Grown:
            now.push_back(0x42);
            test::WriteAll(image, now);
            return now;
        case Rival::Shrunk:
            now.resize(now.size() / 2);
            test::WriteAll(image, now);
            return now;
        case Rival::Replaced:
            test::WriteAll(image + ".new", theirs);
            // The path now leads to a different file, whereas Rewritten changes the contents of
            // the same one. The writer has to notice both kinds.
            fs::rename(image + ".new", image);
            return theirs;
        case Rival::Removed:
            fs::remove(image);
            return std::nullopt;
        case Rival::SameBytesLater:
            // A later time stamp even on a coarse clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            test::WriteAll(image, now);
            return now;
        // The two Tarnwick rivals do not come here, because the test starts them on a thread of
        // their own.
        default:
            return now;
        }
    }
};

TEST_P(TwoWriters, NoStateReportedSavedIsLost)
{
    const RivalCase& c = GetParam();
    const std::vector<std::uint8_t> original = Image({kA});
    const std::vector<std::uint8_t> mine = Image({kA, kB});
    const std::vector<std::uint8_t> second = Image({kB});
    test::WriteAll(image, original);
    fs::create_directories(folder);
    if (c.rival == Rival::TarnwickRestore)
    {
        // A backup of the original for the restore to put back.
        ASSERT_EQ(Save(PaneOf({kA}), BackupPolicy::Required, place).status, SaveStatus::Ok);
    }

    // The first writer alone uses this seam. The rivals go through place or straight to the disk,
    // so their own flushes and renames neither count nor start a second interference.
    test::FailingFileSystem seam;
    const BackupPlace watched{folder, seam, nullptr};
    int flushes = 0;
    std::thread rival;
    // Read from inside the first writer's flush while the rival may be setting it, so it must be
    // atomic. The rival's results are plain objects, and are read after the join.
    std::atomic<bool> rivalDone{false};
    test::SaveEnded rivalSave;
    RestoreResult rivalRestore;
    std::optional<std::vector<std::uint8_t>> outside;
    const auto act = [&]
    {
        if (c.rival == Rival::TarnwickSave)
            rival = std::thread(
                [&]
                {
                    rivalSave = Save(PaneOf({kB}), BackupPolicy::Required, place);
                    rivalDone = true;
                });
        else if (c.rival == Rival::TarnwickRestore)
            rival = std::thread(
                [&]
                {
                    rivalRestore = Restore(image, 1, BackupPolicy::Required, place);
                    rivalDone = true;
                });
        else
            outside = Interfere(c.rival);
        // The first writer is held inside its save for this time, long enough for a rival that
        // ignores the lock to finish and be caught. For a change from outside no thread runs and
        // the flag stays false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(rivalDone) << "a second Tarnwick writer waits for the first";
    };
    seam.duringFlush = [&]
    {
        // The count is raised before it is compared, so the first flush is number 1. A row with 0
        // never matches here and is left to the hook on the rename.
        if (++flushes == c.flush)
            act();
    };
    bool placing = false;
    seam.beforeRename = [&](const std::string& to)
    {
        // The names are compared without their folders, so another spelling of the folder does not
        // matter. The flag is set before act runs and limits it to the first such rename, even if
        // the writer later moves a file back to the image's name.
        if (c.flush == 0 && !placing && fs::path(to).filename() == fs::path(image).filename())
        {
            placing = true;
            act();
        }
    };

    const test::SaveEnded first = Save(PaneOf({kA, kB}), BackupPolicy::Required, watched);
    // The rival can go on once the first save has let go of the lock. It must be finished before
    // its result, the image or the backups are read.
    if (rival.joinable())
        rival.join();
    EXPECT_EQ(first.status, c.first);
    const Images kept = Kept();
    const auto keptHas = [&](const std::vector<std::uint8_t>& bytes)
    { return std::find(kept.begin(), kept.end(), bytes) != kept.end(); };

    switch (c.rival)
    {
    case Rival::TarnwickSave:
        EXPECT_EQ(rivalSave.status, SaveStatus::Ok);
        EXPECT_EQ(test::ReadAll(image), second);
        ASSERT_FALSE(kept.empty());
        // The order shows that the saves ran one after the other: the original was kept by the
        // first, and the first one's image by the second. A rival that had read the image before
        // waiting would have kept the original instead.
        EXPECT_EQ(kept.front(), mine) << "the second writer read what the first one wrote";
        EXPECT_TRUE(keptHas(original));
        break;
    case Rival::TarnwickRestore:
        EXPECT_EQ(test::EndOf(rivalRestore.outcome), RestoreStatus::Ok);
        EXPECT_TRUE(keptHas(mine)) << "the restore kept what the first one wrote";
        break;
    default:
        // Nothing written over a change the writer did not read, and no
        // backup made for a replace that did not happen.
        if (outside)
            EXPECT_EQ(test::ReadAll(image), *outside);
        else
            EXPECT_FALSE(fs::exists(image));
        EXPECT_EQ(first.backup.status, BackupStatus::NothingToKeep);
        EXPECT_TRUE(kept.empty());
        break;
    }
    for (const std::string& name : test::NamesIn(dir.path().string()))
        EXPECT_FALSE(TempFileStem(name)) << name;
    for (const std::string& name : test::BackupFilesIn(folder))
        EXPECT_FALSE(TempFileStem(fs::path(name).filename().string())) << name;
}

INSTANTIATE_TEST_SUITE_P(Rivals, TwoWriters, testing::ValuesIn(kRivalCases), test::CaseName());

#ifdef _WIN32
TEST(ReplaceOwners, KeepsModeOwnerAndGroupOrRefuses)
{
    GTEST_SKIP() << test::kNoOwners;
}
#else
// Owners and modes of a replaced image. Run as root: root makes the owners,
// and a forked child takes a user's ids for the rows that save as a user.
struct OwnerCase
{
    const char* name;
    std::uint32_t mode;
    uid_t owner;
    gid_t group;
    uid_t saver; // 0: root saves
    gid_t saverGroup;
    gid_t alsoIn; // a second group of the saver's; 0 for none
    SaveStatus status;
    FileStep step;
    WriteAccess access = WriteAccess::Allowed;
    uid_t backupsOwner = 0; // a backup folder, 0755, of this user's made beforehand
};

// The ids are plain numbers and need no accounts on the machine, since chown and setuid take any
// number from root.
constexpr uid_t kUser = 2001;
constexpr uid_t kOther = 2002;
constexpr gid_t kGroup = 3001;
constexpr gid_t kShared = 3002;

// The rows turn on whether the saver could give the new file the old one's owner and group. A user
// in kShared may hand their file to that group, so that row is Ok; without the membership the same
// image is refused at the owner step, although the user may write to it.
const OwnerCase kOwnerCases[] = {
    {"RootKeepsAUsersPrivateImage", 0600, kUser, kGroup, 0, 0, 0, SaveStatus::Ok, FileStep::None},
    {"RootKeepsAGroupSharedImage", 0640, kUser, kShared, 0, 0, 0, SaveStatus::Ok, FileStep::None},
    {"RootKeepsAnotherOwner", 0644, kOther, kOther, 0, 0, 0, SaveStatus::Ok, FileStep::None},
    {"RootKeepsSetIdBits", 02660, kUser, kShared, 0, 0, 0, SaveStatus::Ok, FileStep::None},
    {"RootRefusesAReadOnlyImage", 0444, kUser, kGroup, 0, 0, 0, SaveStatus::NotWritable,
     FileStep::Access, WriteAccess::ReadOnly},
    {"UserWritesTheirOwn", 0600, kUser, kGroup, kUser, kGroup, 0, SaveStatus::Ok, FileStep::None},
    // A write by a user clears set-uid, so the mode comes after the last write.
    {"UserKeepsSetIdBits", 06660, kUser, kGroup, kUser, kGroup, 0, SaveStatus::Ok, FileStep::None},
    {"UserKeepsAGroupTheyAreIn", 0640, kUser, kShared, kUser, kGroup, kShared, SaveStatus::Ok,
     FileStep::None},
    {"UserRefusesTheirReadOnlyImage", 0444, kUser, kGroup, kUser, kGroup, 0,
     SaveStatus::NotWritable, FileStep::Access, WriteAccess::ReadOnly},
    {"UserRefusesAnotherUsersImage", 0644, kOther, kGroup, kUser, kGroup, 0,
     SaveStatus::NotWritable, FileStep::Access, WriteAccess::NotYours},
    // Writable through the group, but the new file would be the user's.
    {"UserCannotKeepAnotherOwner", 0664, kOther, kGroup, kUser, kGroup, 0, SaveStatus::FileError,
     FileStep::Owner},
    {"UserCannotKeepAGroupTheyAreNotIn", 0664, kUser, kShared, kUser, kGroup, 0,
     SaveStatus::FileError, FileStep::Owner},
    {"UserCannotBackUpIntoAnotherUsersSharedFolder", 0600, kUser, kGroup, kUser, kGroup, 0,
     SaveStatus::BackupFailed, FileStep::Create, WriteAccess::Allowed, kOther},
};

// The ends a child's save can tell its parent in its exit code, by place.
constexpr SaveStatus kChildEnds[] = {SaveStatus::Ok,           SaveStatus::TooLarge,
                                     SaveStatus::BackupFailed, SaveStatus::FileError,
                                     SaveStatus::Changed,      SaveStatus::NotWritable};

class ReplaceOwners : public SafeSaveTest, public testing::WithParamInterface<OwnerCase>
{
  protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making files of other owners needs root";
        // The backups outside the shared folder, whose other users could
        // move them away: in a folder anyone may make a folder in that only
        // its owners may move, as /tmp.
        fs::permissions(backupsRoot.path(), fs::perms(01777));
        // SaveAs builds its own place from this path, because the fixture's place was initialized
        // before folder was changed here.
        folder = backupsRoot.file("backups/");
    }

    test::TempDir backupsRoot;

    // Saves as the row's saver: the status, the failed step and why.
    std::tuple<SaveStatus, FileStep, WriteAccess> SaveAs(const OwnerCase& c,
                                                         test::FailingFileSystem& seam)
    {
        const BackupPlace where{folder, seam, nullptr};
        if (c.saver == 0)
        {
            const test::SaveEnded r = Save(PaneOf({kB}), BackupPolicy::Required, where);
            return {r.status, r.file.failed, r.file.access};
        }
        const pid_t child = ::fork();
        if (child == 0)
        {
            // The groups go first and the user id last: once setuid has given up root, the process
            // may no longer change its groups. If one call fails the child leaves with 255, and no
            // save runs under the wrong ids.
            const gid_t groups[] = {c.saverGroup, c.alsoIn};
            if (::setgroups(c.alsoIn != 0 ? 2 : 1, groups) != 0 || ::setgid(c.saverGroup) != 0 ||
                ::setuid(c.saver) != 0)
                std::_Exit(255);
            const test::SaveEnded r = Save(PaneOf({kB}), BackupPolicy::Required, where);
            const auto at = std::find(std::begin(kChildEnds), std::end(kChildEnds), r.status);
            // Packs three values into one exit code. With end 2, step 4 and access 1 it is 2 * 48
            // + 4 * 3 + 1 = 109, and the parent gets back 109 / 48 = 2, 13 / 3 = 4 and 13 % 3 = 1.
            // This needs steps below 16 and access values below 3. Leaving by _Exit skips the
            // destructors, which would otherwise remove the parent's temporary folders.
            std::_Exit(static_cast<int>(at - std::begin(kChildEnds)) * 48 +
                       static_cast<int>(r.file.failed) * 3 + static_cast<int>(r.file.access));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << "the child could not start";
        const int code = WEXITSTATUS(status);
        const std::size_t end = static_cast<std::size_t>(code / 48);
        return {end < std::size(kChildEnds) ? kChildEnds[end] : SaveStatus::Declined,
                static_cast<FileStep>(code % 48 / 3), static_cast<WriteAccess>(code % 3)};
    }
};

TEST_P(ReplaceOwners, KeepsModeOwnerAndGroupOrRefuses)
{
    const OwnerCase& c = GetParam();
    // A folder anyone may write, as a shared one is.
    fs::permissions(dir.path(), fs::perms::all);
    const std::vector<std::uint8_t> before = Image({kA});
    test::WriteAll(image, before);
    // The owner is set before the mode, because chown can clear the set-id bits that some rows ask
    // for.
    ASSERT_EQ(::chown(image.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(image.c_str(), c.mode), 0);
    if (c.backupsOwner != 0)
    {
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.backupsOwner, c.backupsOwner), 0);
        fs::permissions(folder, fs::perms(0755));
    }

    test::FailingFileSystem seam(NamedTempFileSystem());
    std::vector<std::uint32_t> seenModes; // of every temporary file, while it is written
    seam.duringFlush = [&]
    {
        for (const std::string& name : dir.entries())
        {
            struct stat st
            {
            };
            if (TempFileStem(name) && ::stat(dir.file(name).c_str(), &st) == 0)
                seenModes.push_back(st.st_mode & 07777);
        }
    };
    const auto [status, step, access] = SaveAs(c, seam);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(access, c.access);

    struct stat st
    {
    };
    // The mode, owner and group must be the same after a refusal as after a save. Only the
    // contents depend on the row: B when it was saved, else what was there before.
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.group);
    EXPECT_EQ(test::ReadAll(image), c.status == SaveStatus::Ok ? Image({kB}) : before);
    // Masking with the complement leaves the bits the image does not grant. For an image of 0640,
    // a file of 0600 gives 0, while 0644 gives 04: others could read what the image keeps from
    // them.
    for (const std::uint32_t mode : seam.tempModes)
        EXPECT_EQ(mode & ~c.mode & 0777, 0u) << "a temporary file made wider than the image";
    for (const std::uint32_t mode : seenModes)
        EXPECT_EQ(mode & ~c.mode, 0u) << "a temporary file wider than the image";
    for (const std::string& name : test::BackupFilesIn(folder))
    {
        ASSERT_EQ(::stat((folder + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & ~c.mode & 0777, 0u) << "a backup wider than the image";
    }
    for (const std::string& name : dir.entries())
        EXPECT_FALSE(TempFileStem(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Owners, ReplaceOwners, testing::ValuesIn(kOwnerCases), test::CaseName());

// The file replaced, kept as the backup under a second name, is another
// program's open file, which writes into it after the replace: the backup
// still holds exactly what was replaced, and the later save is kept too.
TEST_F(SafeSaveTest, ABackupHoldsWhatWasReplacedThoughTheFileIsWrittenAfter)
{
    if (test::kWindows)
        GTEST_SKIP() << "Windows keeps no backup by a second name";
    struct WrittenAfter : test::StepFileSystem
    {
        std::vector<std::uint8_t> theirs;
        int SealFile(const std::string& path, std::uint32_t mode) override
        {
            // Writes into the file just before it is sealed, as a program that still has the
            // replaced image open would. The path is a second name of that same file, so its
            // contents change under the backup.
            test::WriteAll(path, theirs);
            return StepFileSystem::SealFile(path, mode);
        }
    } seam;
    seam.theirs = Image({kStop});
    test::WriteAll(image, Image({kA}));
    const PaneSlots mine = PaneOf({kB});
    SaveRequest request(mine, image, BackupPlace{folder, seam, nullptr});
    struct Yes : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return true; }
    } yes;
    ASSERT_EQ(test::EndOf(RunSave(request, yes)), SaveEnd::Saved);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    // A, the image that was replaced, is the older backup, and the late write is kept as a newer
    // one. Had the backup simply stayed a second name for the file, A would be gone.
    EXPECT_EQ(Kept(), (Images{Image({kStop}), Image({kA})}));
}

// Each way a file system says it gives files no second names, with and
// without the exchange: saves go on by the road for such file systems, and
// the backup is a copy.
struct NoLinksCase
{
    const char* name;
    int refusal;
    bool exchange;
};

const NoLinksCase kNoLinksCases[] = {
    {"PermissionAsExfat", EPERM, false},
    {"NotSupported", EOPNOTSUPP, false},
    {"NotImplemented", ENOSYS, false},
    {"TooManyLinks", EMLINK, false},
    {"AnotherDisk", EXDEV, false},
    {"PermissionWithTheExchange", EPERM, true},
    {"NotSupportedWithTheExchange", EOPNOTSUPP, true},
};

class NoLinks : public SafeSaveTest, public testing::WithParamInterface<NoLinksCase>
{
};

TEST_P(NoLinks, SavesGoOnWithBackupsAndWithout)
{
    // The first value is the error a request for a second name gets, the second tells whether two
    // names can be swapped. The places below refer to this object, so it must live until the saves
    // are done.
    const std::unique_ptr<FileSystem> lacking =
        detail::FileSystemLacking({GetParam().refusal, GetParam().exchange});
    const BackupPlace there{folder, *lacking, nullptr};
    test::WriteAll(image, Image({kA}));

    const test::SaveEnded kept = Save(PaneOf({kB}), BackupPolicy::Required, there);
    EXPECT_EQ(kept.status, SaveStatus::Ok);
    EXPECT_EQ(kept.backup.status, BackupStatus::Made);
    // The second save asks for no backup, so A from the first remains the only one, and B, which
    // it replaces, is not kept.
    const test::SaveEnded bare = Save(PaneOf({kA, kB}), BackupPolicy::None, there);
    EXPECT_EQ(bare.status, SaveStatus::Ok);

    EXPECT_EQ(test::ReadAll(image), Image({kA, kB}));
    EXPECT_EQ(Kept(), Images{Image({kA})});
    for (const std::string& name : dir.entries())
        EXPECT_FALSE(TempFileStem(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Refusals, NoLinks, testing::ValuesIn(kNoLinksCases), test::CaseName());

// Files under the image's temporary names that another user put in a shared
// folder: a save neither keeps them as backups (which would push out the
// user's own, and let a restore put them in the image) nor removes them.
struct PlantedCase
{
    const char* name;
    unsigned folderMode;
    unsigned plantedBy; // the owner of the planted files
};

// Root does the saving here, so an owner of 0 is the saver. The middle row shows that a matching
// owner is not enough: in a folder its group may write to, someone else could have moved the
// saver's file under that name.
const PlantedCase kPlantedCases[] = {
    {"AnotherUsersInAStickyFolder", 01777, 2002},
    {"TheUsersOwnMovedInAGroupFolder", 0770, 0},
    {"AnotherUsersInAGroupFolder", 0770, 2002},
};

class PlantedTemps : public SafeSaveTest, public testing::WithParamInterface<PlantedCase>
{
};

TEST_P(PlantedTemps, AreNeitherKeptNorRemoved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of other owners needs root";
    const PlantedCase& c = GetParam();
    test::TempDir backupsRoot;
    // The backups go outside the shared folder, so its mode affects how the planted files are
    // judged and not whether a backup can be made.
    const BackupPlace own{backupsRoot.file("backups/"), RealFileSystem(), nullptr};
    fs::permissions(dir.path(), fs::perms(c.folderMode));
    test::WriteAll(image, Image({kA}));
    std::vector<std::string> planted;
    for (int i = 0; i < 25; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, ".game.sav.tarnwick-plant%03d.swap", i);
        planted.push_back(dir.file(name));
        // The planted files hold an image that is neither the old one nor the new one, so a backup
        // with these bytes can have come from nowhere else.
        test::WriteAll(planted.back(), Image({kStop}));
        ASSERT_EQ(::chown(planted.back().c_str(), c.plantedBy, c.plantedBy), 0);
    }
    const PaneSlots mine = PaneOf({kB});
    SaveRequest request(mine, image, own);
    struct Yes : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return true; }
    } yes;
    EXPECT_EQ(test::EndOf(RunSave(request, yes)), SaveEnd::Saved);
    for (const Backup& b : ListBackups(image, own).backups)
        EXPECT_NE(test::ReadAll(b.path), Image({kStop})) << "a planted file kept as a backup";
    for (const std::string& path : planted)
        EXPECT_TRUE(fs::exists(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Folders, PlantedTemps, testing::ValuesIn(kPlantedCases), test::CaseName());

#endif

} // namespace
} // namespace tarnwick
