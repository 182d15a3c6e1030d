// Every writer that goes through the locked replace, beside a rival that acts
// at each moment of a replace.
#include "image/locked_replace.h"
#include "support/outcome_ends.h"

#include "image/block_file.h"
#include "image/image_bytes.h"
#include "image/safe_save.h"
#include "image/save_conversation.h"
#include "io/temp_names.h"
#include "io/write_lock.h"
#include "settings/settings.h"
#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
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
using Bytes = std::vector<std::uint8_t>;

const SlotRecord kA = BlockEntry(60, 0, "A");
const SlotRecord kB = BlockEntry(70, 1, "B");

enum class Writer
{
    Save,
    Export, // over an existing file
    Restore,
    Setting,
};

// Yes to every question; can act while one is open.
class Yes : public SaveAnswers
{
  public:
    bool Ask(const SaveQuestion& question) override
    {
        asked.push_back(question.kind());
        if (whileAsked)
            whileAsked();
        return true;
    }
    std::vector<SaveQuestionKind> asked;
    std::function<void()> whileAsked;
};

// What a writer's run came to.
enum class Came
{
    Written,
    Changed,
    Other,
};

class WritersTest : public testing::Test
{
  protected:
    // The file there before the writer runs; for a restore also a backup of
    // what it puts back.
    void Prepare(Writer writer)
    {
        if (writer == Writer::Setting)
        {
            test::WriteText(target, "[other]\nkey=1\n");
            return;
        }
        if (writer == Writer::Restore)
        {
            // The backup to put back: what a save replaced.
            test::WriteAll(target, restored);
            Yes answers;
            RunSave(SaveRequest(rivalSlots, target, place), answers);
        }
        test::WriteAll(target, original);
    }

    // Runs the writer through fs, its backups in the same folder.
    Came Run(Writer writer, FileSystem& fs, SaveAnswers& answers)
    {
        const BackupPlace where{folder, fs, nullptr};
        switch (writer)
        {
        case Writer::Save:
        {
            SaveRequest request(mineSlots, target, where);
            const SaveEnd end = test::EndOf(RunSave(request, answers));
            return end == SaveEnd::Saved ? Came::Written
                                         : (end == SaveEnd::Changed ? Came::Changed : Came::Other);
        }
        case Writer::Export:
        {
            const ExportEnd end =
                test::EndOf(RunExport(ExportRequest(kA, target, source, where), answers));
            return end == ExportEnd::Written
                       ? Came::Written
                       : (end == ExportEnd::Changed ? Came::Changed : Came::Other);
        }
        case Writer::Restore:
        {
            const RestoreStatus status =
                test::EndOf(RunRestore(RestoreRequest(target, 1, where), answers).outcome);
            return status == RestoreStatus::Ok
                       ? Came::Written
                       : (status == RestoreStatus::Changed ? Came::Changed : Came::Other);
        }
        case Writer::Setting:
        {
            const SettingStatus status =
                test::EndOf(WriteSetting(target, "sram8", "src", "mine", fs));
            return status == SettingStatus::Ok
                       ? Came::Written
                       : (status == SettingStatus::Changed ? Came::Changed : Came::Other);
        }
        }
        return Came::Other;
    }

    // The bytes the writer puts in place of what it read.
    Bytes Mine(Writer writer, const Bytes& read) const
    {
        switch (writer)
        {
        case Writer::Save:
            return BuildImage(mineSlots);
        case Writer::Export:
            return BlockBytes(kA);
        case Writer::Restore:
            return restored;
        case Writer::Setting:
        {
            const std::string text =
                *WriteProfileString(std::string(read.begin(), read.end()), "sram8", "src", "mine");
            return {text.begin(), text.end()};
        }
        }
        return {};
    }

    std::vector<Bytes> Kept() const
    {
        std::vector<Bytes> kept;
        for (const Backup& b : ListBackups(target, place).backups)
            kept.push_back(test::ReadAll(b.path));
        return kept;
    }

    test::TempDir dir;
    std::string target = dir.file("target.sav");
    std::string source = dir.file("source.sav");
    std::string folder = dir.file("backups/");
    BackupPlace place{folder, RealFileSystem(), nullptr};
    const Bytes original = BuildImage(PaneOf({kA}));
    const Bytes restored = BuildImage(PaneOf({kA, kA}));
    const PaneSlots mineSlots = PaneOf({kA, kB});
    const PaneSlots rivalSlots = PaneOf({kB});
    Yes yes;

    void SetUp() override { test::WriteAll(source, BuildImage(PaneOf({kA}))); }
};

const char* NameOf(Writer writer)
{
    switch (writer)
    {
    case Writer::Save:
        return "Save";
    case Writer::Export:
        return "Export";
    case Writer::Restore:
        return "Restore";
    case Writer::Setting:
        return "Setting";
    }
    return "";
}

enum class Rival
{
    InPlace,  // a program that takes no lock rewrites the file
    ByRename, // the same, through a new file renamed over it
    Tarnwick, // a second Tarnwick writer of the same file
};

enum class Moment
{
    Flush,   // inside the new file's flush
    Backup,  // inside the backup's, made once the new file is complete
    Replace, // after the last look, as the new file is put in place
};

struct RivalCase
{
    std::string name;
    Writer writer;
    Rival rival;
    Moment moment;
};

std::vector<RivalCase> RivalCases()
{
    std::vector<RivalCase> cases;
    for (Writer w : {Writer::Save, Writer::Export, Writer::Restore, Writer::Setting})
    {
        for (auto [rival, rivalName] : {std::pair{Rival::InPlace, "InPlace"},
                                        {Rival::ByRename, "ByRename"},
                                        {Rival::Tarnwick, "Tarnwick"}})
        {
            for (auto [moment, momentName] : {std::pair{Moment::Flush, "InTheFlush"},
                                              {Moment::Backup, "InTheBackup"},
                                              {Moment::Replace, "AtTheReplace"}})
            {
                // A settings write keeps no backup.
                if (w == Writer::Setting && moment == Moment::Backup)
                    continue;
                cases.push_back(
                    {std::string(NameOf(w)) + rivalName + momentName, w, rival, moment});
            }
        }
    }
    return cases;
}

class RivalTest : public WritersTest, public testing::WithParamInterface<RivalCase>
{
};

TEST_P(RivalTest, NothingReportedWrittenIsLost)
{
    const RivalCase& c = GetParam();
    Prepare(c.writer);
    fs::create_directories(folder);
    const Bytes before = test::ReadAll(target);
    const bool setting = c.writer == Writer::Setting;
    const Bytes theirs =
        setting ? Bytes{'[', 's', 'r', 'a', 'm', '8', ']', '\n'} : BuildImage(PaneOf({kB, kB}));

    std::thread rival;
    std::atomic<bool> rivalDone{false};
    Came rivalCame = Came::Other;
    const auto act = [&]
    {
        switch (c.rival)
        {
        case Rival::InPlace:
            test::WriteAll(target, theirs);
            break;
        case Rival::ByRename:
            test::WriteAll(target + ".new", theirs);
            fs::rename(target + ".new", target);
            break;
        case Rival::Tarnwick:
            rival = std::thread(
                [&]
                {
                    Yes answers;
                    rivalCame =
                        setting ? (test::EndOf(WriteSetting(target, "sram8", "dest", "theirs",
                                                            RealFileSystem())) == SettingStatus::Ok
                                       ? Came::Written
                                       : Came::Other)
                                : (test::EndOf(RunSave(SaveRequest(rivalSlots, target, place),
                                                       answers)) == SaveEnd::Saved
                                       ? Came::Written
                                       : Came::Other);
                    rivalDone = true;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(rivalDone) << "a second Tarnwick writer waits for the first";
            break;
        }
    };
    test::FailingFileSystem seam;
    int flushes = 0;
    const int at = c.moment == Moment::Backup ? 2 : 1;
    seam.duringFlush = [&]
    {
        if (c.moment != Moment::Replace && ++flushes == at)
            act();
    };
    bool placing = false;
    seam.beforeRename = [&](const std::string& to)
    {
        if (c.moment == Moment::Replace && !placing &&
            fs::path(to).filename() == fs::path(target).filename())
        {
            placing = true;
            act();
        }
    };

    const Came came = Run(c.writer, seam, yes);
    if (rival.joinable())
        rival.join();
    const Bytes now = test::ReadAll(target);
    const std::vector<Bytes> kept = Kept();
    const auto keptHas = [&](const Bytes& bytes)
    { return std::find(kept.begin(), kept.end(), bytes) != kept.end(); };

    if (c.rival == Rival::Tarnwick)
    {
        EXPECT_EQ(came, Came::Written);
        EXPECT_EQ(rivalCame, Came::Written);
        if (setting)
        {
            const std::string text(now.begin(), now.end());
            EXPECT_EQ(ReadProfileString(text, "sram8", "src"), "mine") << text;
            EXPECT_EQ(ReadProfileString(text, "sram8", "dest"), "theirs") << text;
        }
        else
        {
            EXPECT_EQ(now, BuildImage(PaneOf({kB})));
            EXPECT_TRUE(keptHas(Mine(c.writer, before))) << "the second writer read the first's";
        }
    }
    else if (setting)
    {
        // Written again over the sibling tool's text.
        EXPECT_EQ(came, Came::Written);
        EXPECT_EQ(now, Mine(c.writer, theirs));
    }
    else
    {
        EXPECT_EQ(came, Came::Changed);
        EXPECT_EQ(now, theirs) << "nothing written over a change the writer did not read";
        EXPECT_FALSE(keptHas(before)) << "no backup left by a write that did not happen";
    }
    for (const std::string& name : test::NamesIn(dir.path().string()))
        EXPECT_FALSE(TempFileStem(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Writers, RivalTest, testing::ValuesIn(RivalCases()), test::CaseName());

// Whether another writer could take the lock of path now, within a moment.
bool LockIsFree(const std::string& path, std::thread& waiter)
{
    auto got = std::make_shared<std::atomic<bool>>(false);
    waiter = std::thread(
        [path, got]
        {
            WriteLock lock;
            LockForWrite(path, lock);
            *got = true;
        });
    for (int i = 0; i < 100 && !*got; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return *got;
}

class QuestionsTest : public WritersTest, public testing::WithParamInterface<Writer>
{
};

// A backup that fails under the lock is asked about once the lock is let go,
// as every other question is asked before it is taken.
TEST_P(QuestionsTest, NoQuestionIsOpenWhileTheLockIsHeld)
{
    const Writer writer = GetParam();
    Prepare(writer);
    std::vector<std::thread> waiters;
    yes.whileAsked = [&]
    {
        waiters.emplace_back();
        EXPECT_TRUE(LockIsFree(target, waiters.back())) << "a question is open under the lock";
    };
    test::FailingFileSystem seam;
    seam.failAt = FileStep::Create;
    seam.onlyIn = folder;
    const std::size_t keptBefore = Kept().size();

    EXPECT_EQ(Run(writer, seam, yes), Came::Written);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_NE(std::find(yes.asked.begin(), yes.asked.end(), SaveQuestionKind::NoBackup),
              yes.asked.end());
    EXPECT_EQ(Kept().size(), keptBefore);
}

INSTANTIATE_TEST_SUITE_P(Writers, QuestionsTest,
                         testing::Values(Writer::Save, Writer::Export, Writer::Restore),
                         [](const testing::TestParamInfo<Writer>& row)
                         { return NameOf(row.param); });

// A replace that fails leaves no backup of its own behind.
TEST_P(QuestionsTest, AFailedWriteLeavesNoNewBackup)
{
    const Writer writer = GetParam();
    Prepare(writer);
    const std::size_t keptBefore = Kept().size();
    test::FailingFileSystem seam;
    seam.failAt = FileStep::Rename;
    seam.onlyIn = target;
    EXPECT_EQ(Run(writer, seam, yes), Came::Other);
    EXPECT_EQ(Kept().size(), keptBefore);
}

// A save taken out by a writer killed before it put it back, found under a
// swap name: the next writer of the file keeps it as a backup, also when
// that writer is refused; a killed writer's half-written file goes.
TEST_F(WritersTest, WhatAKilledWriterLeftIsKeptEvenByARefusedSave)
{
    Prepare(Writer::Save);
    const Bytes theirs = BuildImage(PaneOf({kB, kB, kB}));
    const std::string taken = dir.file(".target.sav.tarnwick-k1lled00.swap");
    const std::string half = dir.file(".target.sav.tarnwick-k1lled00.tmp");
    test::WriteAll(taken, theirs);
    test::WriteAll(half, {1, 2, 3});
    struct No : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return false; }
    } no;
    EXPECT_EQ(Run(Writer::Save, RealFileSystem(), no), Came::Other);
    EXPECT_EQ(test::ReadAll(target), original);
    EXPECT_EQ(Kept(), std::vector<Bytes>{theirs});
    EXPECT_FALSE(fs::exists(taken));
    EXPECT_FALSE(fs::exists(half));
}

struct CountCase
{
    const char* name;
    Writer writer;
    int reads;       // of the file replaced, at most
    int backupLists; // of the backup folder, at most
};

// A restore lists the backup folder to choose the backup, then once more to
// keep the file it replaces.
const CountCase kCountCases[] = {
    {"Save", Writer::Save, 4, 1},
    {"Export", Writer::Export, 4, 1},
    {"Restore", Writer::Restore, 4, 2},
    {"Setting", Writer::Setting, 4, 0},
};

class CountTest : public WritersTest, public testing::WithParamInterface<CountCase>
{
};

// Every call of a write goes through the seam, and the file is read twice
// before the questions (two reads that agree are one save), once under the
// lock, where agreeing with those is enough, and once in the last look,
// never more.
TEST_P(CountTest, ReadsTheFileTwiceAndListsTheBackupsOnce)
{
    const CountCase& c = GetParam();
    Prepare(c.writer);
    test::StepFileSystem counting;
    ASSERT_EQ(Run(c.writer, counting, yes), Came::Written);
    EXPECT_LE(counting.reads[target], c.reads);
    EXPECT_LE(counting.lists[test::StepFileSystem::Folder(folder)], c.backupLists);
    std::cout << "[          ] " << c.name << ": " << counting.opens << " opens, "
              << counting.reads[target] << " reads of the file, "
              << counting.lists[test::StepFileSystem::Folder(folder)]
              << " lists of the backup folder, " << counting.calls << " calls in all\n";
}

INSTANTIATE_TEST_SUITE_P(Writers, CountTest, testing::ValuesIn(kCountCases), test::CaseName());

#ifndef _WIN32
// Temporary files of ours beside the image or among the backups.
std::vector<std::string> TempFilesIn(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (TempFileStem(entry.path().filename().string()))
            found.push_back(entry.path().string());
    }
    return found;
}
#endif

struct KeepCase
{
    const char* name;
    bool backupsElsewhere; // the backup folder on another disk: no second name there
    bool othersImage;      // the image belongs to another user (run as root)
    bool secondName;       // the image has a name elsewhere as well
    bool linked;           // the replaced file itself becomes the backup
};

const KeepCase kKeepCases[] = {
    {"TheUsersOwnImage", false, false, false, true},
    {"BackupsOnAnotherDisk", true, false, false, false},
    {"AnotherUsersImage", false, true, false, false},
    {"AnImageNamedElsewhereToo", false, false, true, false},
};

class KeepTest : public WritersTest, public testing::WithParamInterface<KeepCase>
{
};

// The file a save replaces is kept as it is, under its backup's name, where
// the backup folder can give it one; elsewhere it is copied. Either way the
// backup is private and the old file has no name left beside the image.
TEST_P(KeepTest, TheReplacedFileIsTheBackupWhereItCanBe)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoSecondNames;
#ifndef _WIN32
    const KeepCase& c = GetParam();
    Prepare(Writer::Save);
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    if (c.othersImage)
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give the image to another user";
        ASSERT_EQ(::chown(target.c_str(), 4321, 4321), 0);
    }
    const std::string elsewhere = dir.file("elsewhere.sav");
    if (c.secondName)
        fs::create_hard_link(target, elsewhere);
    struct stat old
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &old), 0);
    test::StepFileSystem seam;
    if (c.backupsElsewhere)
        seam.noLinksInto = folder;

    ASSERT_EQ(Run(Writer::Save, seam, yes), Came::Written);
    const BackupList list = ListBackups(target, place);
    ASSERT_EQ(list.backups.size(), 1u);
    struct stat kept
    {
    };
    ASSERT_EQ(::stat(list.backups[0].path.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino == old.st_ino, c.linked);
    EXPECT_EQ(kept.st_nlink, 1u) << "the old file is still named beside the image";
    if (c.secondName)
    {
        EXPECT_EQ(fs::status(elsewhere).permissions(), fs::perms(0644));
        EXPECT_EQ(test::ReadAll(elsewhere), original);
    }
    EXPECT_EQ(kept.st_mode & 07777, 0600u);
    EXPECT_EQ(test::ReadAll(list.backups[0].path), original);
    EXPECT_EQ(test::ReadAll(target), BuildImage(mineSlots));
    EXPECT_EQ(TempFilesIn(dir.path()), std::vector<std::string>{});
#endif
}

INSTANTIATE_TEST_SUITE_P(Places, KeepTest, testing::ValuesIn(kKeepCases), test::CaseName());

struct HeldOpenCase
{
    const char* name;
    bool backupsElsewhere; // the backup is a copy from the start
};

const HeldOpenCase kHeldOpenCases[] = {
    {"ReplacedFileAsTheBackup", false},
    {"CopiedBackup", true},
};

class HeldOpenTest : public WritersTest, public testing::WithParamInterface<HeldOpenCase>
{
};

// The emulator opened the image before the save and writes its next save
// through that handle after the save has replaced the file: the backup
// still holds what the save replaced, and the emulator's save is kept by
// the next save, as a backup newer than that one.
TEST_P(HeldOpenTest, AWriteThroughTheOldHandleChangesNoBackupAndIsKept)
{
    if (test::kWindows)
        GTEST_SKIP() << "Windows replaces no file that another program has open";
#ifndef _WIN32
    Prepare(Writer::Save);
    const int emulator = ::open(target.c_str(), O_RDWR);
    ASSERT_GE(emulator, 0);
    test::StepFileSystem seam;
    if (GetParam().backupsElsewhere)
        seam.noLinksInto = folder;
    ASSERT_EQ(Run(Writer::Save, seam, yes), Came::Written);
    const Bytes theirs = BuildImage(PaneOf({kB, kB, kA}));
    ASSERT_EQ(::pwrite(emulator, theirs.data(), theirs.size(), 0),
              static_cast<ssize_t>(theirs.size()));
    ::close(emulator);

    BackupList list = ListBackups(target, place);
    ASSERT_EQ(list.backups.size(), 1u);
    EXPECT_EQ(test::ReadAll(list.backups[0].path), original)
        << "the write through the old handle changed the backup";

    ASSERT_EQ(Run(Writer::Save, RealFileSystem(), yes), Came::Written);
    list = ListBackups(target, place);
    std::vector<Bytes> kept;
    for (const Backup& b : list.backups)
    {
        kept.push_back(test::ReadAll(b.path));
        EXPECT_TRUE(StillAsKept(b, kept.back())) << b.path;
    }
    const auto at = [&](const Bytes& bytes) { return std::find(kept.begin(), kept.end(), bytes); };
    ASSERT_NE(at(theirs), kept.end()) << "the emulator's save through the old handle is lost";
    ASSERT_NE(at(original), kept.end());
    EXPECT_LT(at(theirs), at(original)) << "the emulator's save lists as older than the save";
    EXPECT_EQ(TempFilesIn(dir.path()), std::vector<std::string>{});
#endif
}

INSTANTIATE_TEST_SUITE_P(Places, HeldOpenTest, testing::ValuesIn(kHeldOpenCases), test::CaseName());

// A writer killed at any step after its swap, before the file it took out
// is a backup: that file always has a name, and the next save, or the sweep
// of one that is refused, keeps it and leaves no temporary file behind.
TEST_F(WritersTest, AWriterKilledBetweenTheSwapAndTheBackupLosesNoFile)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoSwap;
#ifndef _WIN32
    Prepare(Writer::Save);
    test::StepFileSystem count;
    ASSERT_EQ(Run(Writer::Save, count, yes), Came::Written);
    const auto swap = std::find(count.steps.begin(), count.steps.end(), "Exchange " + target);
    ASSERT_NE(swap, count.steps.end());
    const int exchange = static_cast<int>(swap - count.steps.begin());
    ASSERT_TRUE(std::any_of(swap, count.steps.end(),
                            [](const std::string& step) { return step.starts_with("SealFile "); }))
        << "the save copied the file it replaced";

    struct No : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return false; }
    } no;
    for (bool refused : {false, true})
    {
        for (int at = exchange + 1; at < count.calls; ++at)
        {
            fs::remove_all(folder);
            for (const std::string& left : TempFilesIn(dir.path()))
                fs::remove(left);
            Prepare(Writer::Save);
            const std::string step = count.steps[static_cast<std::size_t>(at)];
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                test::StepFileSystem seam;
                seam.at = at;
                seam.act = [](const std::string&, const std::string&) { std::_Exit(0); };
                std::_Exit(Run(Writer::Save, seam, yes) == Came::Written ? 1 : 2);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0) << "no kill at step " << at << " (" << step << ")";
            ASSERT_EQ(test::ReadAll(target), BuildImage(mineSlots)) << step;

            // The old file under some name: beside the image or a backup.
            bool named = false;
            for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
                named = named || (entry.is_regular_file() && entry.path() != target &&
                                  test::ReadAll(entry.path().string()) == original);
            EXPECT_TRUE(named) << "the old file has no name after a kill at " << step;

            EXPECT_EQ(Run(Writer::Save, RealFileSystem(),
                          refused ? static_cast<SaveAnswers&>(no) : static_cast<SaveAnswers&>(yes)),
                      refused ? Came::Other : Came::Written);
            const std::vector<Bytes> kept = Kept();
            const char* then = refused ? " and a refused save" : " and the next save";
            EXPECT_NE(std::find(kept.begin(), kept.end(), original), kept.end())
                << "the old file is lost after a kill at " << step << then;
            EXPECT_EQ(TempFilesIn(dir.path()), std::vector<std::string>{})
                << "after a kill at " << step << then;
        }
    }
#endif
}

} // namespace
} // namespace tarnwick
