#include "image/safe_save.h"

#include "image/image_bytes.h"
#include "support/failing_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;
using namespace tarnwick::test::image;
namespace fs = std::filesystem;
using Images = std::vector<std::vector<std::uint8_t>>;

PaneSlots PaneOf(const std::vector<SlotRecord>& entries)
{
    PaneSlots pane{};
    for (SlotRecord& slot : pane)
        ClearSlot(slot);
    std::copy(entries.begin(), entries.end(), pane.begin());
    return pane;
}

const SlotRecord kA = BlockEntry(60, 0, "A");
const SlotRecord kB = BlockEntry(70, 1, "B");
// Ends the chain: a save state with no body.
const SlotRecord kStop = Entry(48, 0, "STOP");

struct CheckCase
{
    const char* name;
    std::vector<SlotRecord> entries;
    SaveRefusal refusal;
    int line;
};

std::vector<CheckCase> CheckCases()
{
    const SlotRecord big = BlockEntry(32000, 0, "BIG");
    return {
        {"Empty", {}, SaveRefusal::None, -1},
        {"Fine", {kA, kB}, SaveRefusal::None, -1},
        {"ChainEndsLast", {kA, kStop}, SaveRefusal::None, -1},
        {"ChainEndsBeforeOthers", {kA, kStop, kB}, SaveRefusal::HidesEntries, 1},
        {"TooLargeComesFirst", {kStop, big, big, big}, SaveRefusal::TooLarge, 0},
    };
}

class CheckSaveTest : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckSaveTest, RefusesInOrder)
{
    const SaveCheck check = CheckSave(PaneOf(GetParam().entries));
    EXPECT_EQ(check.refusal, GetParam().refusal);
    EXPECT_EQ(check.hidden.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Pane, CheckSaveTest, testing::ValuesIn(CheckCases()), test::CaseName());

// An image on disk, its backups in a folder of their own.
class SafeSaveTest : public testing::Test
{
  protected:
    std::vector<std::uint8_t> Image(const std::vector<SlotRecord>& entries)
    {
        return BuildImage(PaneOf(entries));
    }
    Images Kept()
    {
        Images images;
        for (const Backup& b : ListBackups(image, place).backups)
            images.push_back(test::ReadAll(b.path));
        return images;
    }

    test::TempDir dir;
    std::string image = dir.file("game.sav");
    std::string folder = dir.file("backups/");
    BackupPlace place{folder, RealFileSystem(), nullptr};
};

TEST_F(SafeSaveTest, SaveKeepsTheReplacedImage)
{
    const SaveResult first = SaveDestination(PaneOf({kA}), image, BackupPolicy::Required, place);
    EXPECT_EQ(first.status, SaveStatus::Ok);
    EXPECT_EQ(first.backup.status, BackupStatus::NothingToKeep);

    const SaveResult second =
        SaveDestination(PaneOf({kA, kB}), image, BackupPolicy::Required, place);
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
    failing.onlyIn = folder;
    const BackupPlace full{folder, failing, nullptr};

    const SaveResult refused = SaveDestination(PaneOf({kB}), image, BackupPolicy::Required, full);
    EXPECT_EQ(refused.status, SaveStatus::BackupFailed);
    EXPECT_EQ(refused.backup.error, ENOSPC);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));

    const SaveResult saved = SaveDestination(PaneOf({kB}), image, BackupPolicy::None, full);
    EXPECT_EQ(saved.status, SaveStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    EXPECT_TRUE(Kept().empty());
}

TEST_F(SafeSaveTest, TooLargeTouchesNeitherImageNorBackups)
{
    test::WriteAll(image, Image({kA}));
    const SlotRecord big = BlockEntry(32000, 0, "BIG");
    const SaveResult result =
        SaveDestination(PaneOf({big, big, big}), image, BackupPolicy::Required, place);
    EXPECT_EQ(result.status, SaveStatus::TooLarge);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(SafeSaveTest, ListsEachBackupWithItsEntries)
{
    test::WriteAll(image, Image({kA, kB}));
    SaveDestination(PaneOf({kA}), image, BackupPolicy::Required, place);
    SaveDestination(PaneOf({}), image, BackupPolicy::Required, place);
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
    SaveDestination(PaneOf({kB}), image, BackupPolicy::Required, place);

    const RestoreResult result = RestoreBackup(image, 0, BackupPolicy::Required, place);
    EXPECT_EQ(result.status, RestoreStatus::Ok);
    EXPECT_EQ(result.restored.number, 1);
    EXPECT_EQ(result.backup.status, BackupStatus::Made);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
    EXPECT_EQ(Kept(), (Images{Image({kB}), Image({kA})})) << "the restore is undoable";

    const RestoreResult undo = RestoreBackup(image, 1, BackupPolicy::Required, place);
    EXPECT_EQ(undo.status, RestoreStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
}

TEST_F(SafeSaveTest, RestoreOfTheOldestOfAFullSetStillWorks)
{
    // Keeping the current file removes the oldest backup: the one asked for.
    std::vector<std::vector<std::uint8_t>> versions;
    for (int i = 0; i <= kBackupsKept; ++i)
    {
        const SlotRecord entry = BlockEntry(static_cast<std::int16_t>(60 + i), 0, "V");
        versions.push_back(Image({entry}));
        SaveDestination(PaneOf({entry}), image, BackupPolicy::Required, place);
    }
    ASSERT_EQ(Kept().size(), static_cast<std::size_t>(kBackupsKept));
    const RestoreResult result = RestoreBackup(image, kBackupsKept, BackupPolicy::Required, place);
    EXPECT_EQ(result.status, RestoreStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), versions.front());
    EXPECT_EQ(Kept().front(), versions.back());
}

TEST_F(SafeSaveTest, RestoreOfANumberThatIsNotThereSaysWhatIs)
{
    test::WriteAll(image, Image({kA}));
    SaveDestination(PaneOf({kB}), image, BackupPolicy::Required, place);
    for (int number : {2, -1})
    {
        const RestoreResult result = RestoreBackup(image, number, BackupPolicy::Required, place);
        EXPECT_EQ(result.status, RestoreStatus::NoSuchBackup);
        EXPECT_EQ(result.available.backups.size(), 1u);
    }
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    EXPECT_EQ(RestoreBackup(dir.file("never.sav"), 0, BackupPolicy::Required, place).status,
              RestoreStatus::NoSuchBackup);
}

TEST_F(SafeSaveTest, RestoreOfADeletedImageMakesItAgain)
{
    test::WriteAll(image, Image({kA}));
    SaveDestination(PaneOf({kB}), image, BackupPolicy::Required, place);
    fs::remove(image);
    const RestoreResult result = RestoreBackup(image, 1, BackupPolicy::Required, place);
    EXPECT_EQ(result.status, RestoreStatus::Ok);
    EXPECT_EQ(result.backup.status, BackupStatus::NothingToKeep);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
}

TEST_F(SafeSaveTest, RestoreThatCannotKeepTheCurrentFileChangesNothing)
{
    test::WriteAll(image, Image({kA}));
    SaveDestination(PaneOf({kB}), image, BackupPolicy::Required, place);
    test::FailingFileSystem failing;
    failing.failAt = FileStep::Create;
    failing.error = EACCES;
    failing.onlyIn = folder;
    const BackupPlace locked{folder, failing, nullptr};
    const RestoreResult result = RestoreBackup(image, 1, BackupPolicy::Required, locked);
    EXPECT_EQ(result.status, RestoreStatus::BackupFailed);
    EXPECT_EQ(test::ReadAll(image), Image({kB}));
    EXPECT_EQ(RestoreBackup(image, 1, BackupPolicy::None, locked).status, RestoreStatus::Ok);
    EXPECT_EQ(test::ReadAll(image), Image({kA}));
}

} // namespace
} // namespace tarnwick
