// Crashes. A child saves an image (with its backup) and writes the settings
// file in a loop; it is killed at random moments. Each file must be whole,
// old or new, after every kill, and one good save later no temporary file of
// ours may be left anywhere. And a power cut before each call of one save in
// turn, with what was not flushed lost (PowerCutTest).
#include "image/safe_save.h"
#include "image/save_conversation.h"
#include "io/file_system.h"
#include "io/replace.h"
#include "io/temp_names.h"
#include "io/write_lock.h"
#include "settings/settings.h"
#include "support/outcome_ends.h"

#include "support/crash_file_system.h"
#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#ifndef _WIN32
#include "io/file_system_posix.h"

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

namespace fs = std::filesystem;

PaneSlots PaneWith(int entries)
{
    PaneSlots pane{};
    for (SlotRecord& slot : pane)
        ClearSlot(slot);
    for (int i = 0; i < entries; ++i)
    {
        SlotRecord& slot = pane[static_cast<std::size_t>(i)];
        slot.header.type = static_cast<std::int16_t>(i % 2);
        slot.data.assign(1000, static_cast<std::uint8_t>(entries * 16 + i));
        slot.header.size = static_cast<std::int16_t>(kHeaderSize + slot.data.size());
    }
    return pane;
}

[[maybe_unused]] bool HasTempFileOfOurs(const fs::path& folder)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (TempFileStem(entry.path().filename().string()))
            return true;
    }
    return false;
}

struct Versions
{
    std::vector<std::uint8_t> image[2];
    std::string settings[2];
};

class CrashTest : public testing::TestWithParam<bool>
{
  protected:
    FileSystem& Fs() const { return GetParam() ? RealFileSystem() : NamedTempFileSystem(); }

    // One turn of the loop: save version v of the image and of the setting.
    void SaveVersion(int v)
    {
        SaveRequest request(panes[v], image, place);
        if (test::EndOf(RunSave(request, yes)) != SaveEnd::Saved)
            std::_Exit(2);
        if (test::EndOf(WriteSetting(settings, "sram8", "src", values[v], Fs())) !=
            SettingStatus::Ok)
            std::_Exit(3);
    }

    struct Yes : SaveAnswers
    {
        bool Ask(const SaveQuestion&) override { return true; }
    } yes;
    test::TempDir dir;
    std::string image = dir.file("game.sav");
    std::string settings = dir.file(kSettingsFileName);
    BackupPlace place{dir.file("backups/"), Fs(), nullptr};
    const PaneSlots panes[2] = {PaneWith(3), PaneWith(7)};
    const char* values[2] = {"/saves/first.sav", "/saves/a/much/longer/second/path.sav"};
};

TEST_P(CrashTest, KilledSavesLeaveWholeFilesAndNoLitterAfterTheNextSave)
{
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFork;
#else
    const int kills = std::getenv("CI") != nullptr ? 60 : 300;

    Versions versions;
    for (int v : {1, 0})
    {
        SaveVersion(v);
        versions.image[v] = test::ReadAll(image);
        versions.settings[v] = test::ReadText(settings);
    }

    // How long one turn takes here, so the kills spread over all its steps.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        SaveVersion(i % 2);
    const auto turn = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start) /
                      10;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> delay(0, 2 * turn.count());

    int litter = 0;
    std::set<std::string> checked;
    for (int kill = 0; kill < kills; ++kill)
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(ready[0]);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                std::_Exit(4);
            for (int v = kill % 2;; v ^= 1)
                SaveVersion(v);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

        const std::vector<std::uint8_t> now = test::ReadAll(image);
        ASSERT_TRUE(now == versions.image[0] || now == versions.image[1]) << "kill " << kill;
        const std::string text = test::ReadText(settings);
        ASSERT_TRUE(text == versions.settings[0] || text == versions.settings[1])
            << "kill " << kill << ": " << text;
        // Each backup once: they never change after they are made.
        for (const Backup& b : ListBackups(image, place).backups)
        {
            if (!checked.insert(b.path).second)
                continue;
            const std::vector<std::uint8_t> kept = test::ReadAll(b.path);
            ASSERT_TRUE(kept == versions.image[0] || kept == versions.image[1]) << b.path;
        }
        litter += HasTempFileOfOurs(dir.path()) ? 1 : 0;
    }
    std::cout << "[          ] " << kills << " kills, " << litter
              << " left a temporary file until the next save\n";

    // Both versions once more, so that a backup is made after the last kill.
    SaveVersion(0);
    SaveVersion(1);
    EXPECT_FALSE(HasTempFileOfOurs(dir.path()));
    EXPECT_LE(ListBackups(image, place).backups.size(), static_cast<std::size_t>(kBackupsKept));
#endif
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashTest, testing::Values(true, false),
                         [](const auto& row) {
                             return std::string(row.param ? "UnnamedTemporary" : "NamedTemporary");
                         });

// A power cut at each step of a save in turn, with what was not flushed lost:
// the image is always the old save or the new one, and every backup a save
// had said it kept is there whole; once the save has said so, its own too.
enum class Road
{
    Exchange,        // the two names swapped in one step
    LinksNoExchange, // a second name for the old file, then a rename
    NoLinks,         // neither, as on FAT and exFAT
    // Nor can the old file be held open: it is moved aside, and for a
    // moment no file is at the path.
    NoLinksNoHold,
};

struct CutCase
{
    const char* name;
    Road road;
    BackupPolicy policy;
    bool copiedBackup = false;   // backups on another disk: copies, not links
    bool namedTemporary = false; // a file system without unnamed files
};

const CutCase kCutCases[] = {
    {"Exchange", Road::Exchange, BackupPolicy::Required},
    {"ExchangeNoBackup", Road::Exchange, BackupPolicy::None},
    {"ExchangeCopiedBackup", Road::Exchange, BackupPolicy::Required, true},
    {"ExchangeNamedTemporary", Road::Exchange, BackupPolicy::Required, false, true},
    {"LinksNoExchange", Road::LinksNoExchange, BackupPolicy::Required},
    {"LinksNoExchangeNoBackup", Road::LinksNoExchange, BackupPolicy::None},
    {"LinksNoExchangeCopiedBackup", Road::LinksNoExchange, BackupPolicy::Required, true},
    {"NoLinks", Road::NoLinks, BackupPolicy::Required},
    {"NoLinksNoBackup", Road::NoLinks, BackupPolicy::None},
    {"NoLinksNoHold", Road::NoLinksNoHold, BackupPolicy::Required},
};

using tarnwick::test::PrintTo;

class PowerCutTest : public testing::TestWithParam<CutCase>
{
  protected:
    FileSystem& Under() const
    {
        const CutCase& c = GetParam();
#ifndef _WIN32
        static const std::unique_ptr<FileSystem> noLinks =
            detail::FileSystemLacking({.linkRefusal = EPERM, .exchange = false});
        if (c.road == Road::NoLinks || c.road == Road::NoLinksNoHold)
            return *noLinks;
#endif
        return c.namedTemporary ? NamedTempFileSystem() : RealFileSystem();
    }

    ReplaceOutcome Save(const PaneSlots& pane, const std::string& image, FileSystem& fs,
                        const std::string& backups) const
    {
        SaveRequest request(pane, image, BackupPlace{backups, fs, nullptr});
        request.policy = GetParam().policy;
        struct Yes : SaveAnswers
        {
            bool Ask(const SaveQuestion&) override { return true; }
        } yes;
        return RunSave(request, yes);
    }

    // One run in a fresh folder: saves 0 and 1 on the file system as it is,
    // then save 2 through seam, cut before its call at (-1: never).
    struct Run
    {
        test::TempDir dir;
        std::string firstBackup; // kept by save 1, below dir
        std::vector<test::CrashFileSystem::State> cut;
        std::vector<test::CrashFileSystem::State> after; // once save 2 said it was done
        std::string secondBackup;
        std::string step; // the call cut before
        int calls = 0;
    };
    void Cut(int at, Run& run, std::vector<std::uint8_t> (&versions)[3]) const
    {
        const std::string image = run.dir.file("game.sav");
        const std::string backups = run.dir.file("backups/");
        const auto below = [&](const std::string& path)
        { return fs::relative(path, run.dir.path()).generic_string(); };
        for (int v : {0, 1})
        {
            const ReplaceOutcome saved = Save(panes[v], image, Under(), backups);
            ASSERT_EQ(test::EndOf(saved), SaveEnd::Saved);
            versions[v] = test::ReadAll(image);
            if (v == 1 && GetParam().policy == BackupPolicy::Required)
            {
                ASSERT_EQ(test::BackupOf(saved).status, BackupStatus::Made);
                run.firstBackup = below(test::BackupOf(saved).path);
            }
        }
        test::CrashFileSystem seam(Under());
        seam.Start(run.dir.path());
        seam.noExchange = GetParam().road != Road::Exchange;
        seam.noHold = GetParam().road == Road::NoLinksNoHold;
        if (GetParam().copiedBackup)
            seam.noLinksInto = backups;
        seam.at = at;
        seam.act = [&](const std::string& call, const std::string& path)
        {
            run.step = call + " " + path;
            run.cut = seam.Survivors();
        };
        const ReplaceOutcome saved = Save(panes[2], image, seam, backups);
        ASSERT_EQ(test::EndOf(saved), SaveEnd::Saved);
        versions[2] = test::ReadAll(image);
        run.after = seam.Survivors();
        run.calls = seam.calls;
        if (GetParam().policy == BackupPolicy::Required)
        {
            ASSERT_EQ(test::BackupOf(saved).status, BackupStatus::Made);
            run.secondBackup = below(test::BackupOf(saved).path);
        }
    }

    // A state without its image, put on disk again: the next save keeps
    // the save moved aside as a backup.
    void ExpectNextSaveKeeps(const test::CrashFileSystem::State& state,
                             const std::vector<std::uint8_t>& aside) const
    {
        test::TempDir again;
        for (const auto& [path, bytes] : state)
        {
            fs::create_directories(fs::path(again.file(path)).parent_path());
            test::WriteAll(again.file(path), bytes);
        }
        const std::string image = again.file("game.sav");
        const std::string backups = again.file("backups/");
        ASSERT_EQ(test::EndOf(Save(panes[2], image, Under(), backups)), SaveEnd::Saved);
        bool kept = false;
        for (const Backup& b : ListBackups(image, {backups, Under(), nullptr}).backups)
            kept = kept || test::ReadAll(b.path) == aside;
        EXPECT_TRUE(kept) << "the save moved aside is in no backup";
    }

    const PaneSlots panes[3] = {PaneWith(3), PaneWith(7), PaneWith(5)};
};

// What a state must hold: the image as one of images, each backup named as
// the version it kept. Where the road leaves the path empty for a moment,
// the image may be missing then, with aside, the save it replaces, whole
// under its swap name beside it, for the next save's sweep to keep.
::testing::AssertionResult
Holds(const test::CrashFileSystem::State& state,
      const std::vector<const std::vector<std::uint8_t>*>& images,
      const std::map<std::string, const std::vector<std::uint8_t>*>& kept,
      const std::vector<std::uint8_t>* aside = nullptr)
{
    const auto found = state.find("game.sav");
    const auto movedAside = [&]
    {
        return aside != nullptr && std::any_of(state.begin(), state.end(),
                                               [&](const auto& file)
                                               {
                                                   return IsTempFileOf(file.first, "game.sav") &&
                                                          IsSwapFileName(file.first) &&
                                                          file.second == *aside;
                                               });
    };
    if (found == state.end() && !movedAside())
        return ::testing::AssertionFailure() << "no image";
    if (found != state.end() &&
        std::none_of(images.begin(), images.end(),
                     [&](const auto* image) { return *image == found->second; }))
        return ::testing::AssertionFailure()
               << "the image is no version of its own (" << found->second.size() << " bytes)";
    for (const auto& [path, bytes] : kept)
    {
        const auto backup = state.find(path);
        if (backup == state.end())
            return ::testing::AssertionFailure() << "backup " << path << " is gone";
        if (backup->second != *bytes)
            return ::testing::AssertionFailure() << "backup " << path << " is not what it kept ("
                                                 << backup->second.size() << " bytes)";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(PowerCutTest, ImageIsOneVersionAndKeptBackupsAreWholeAtEveryStep)
{
    if (test::kWindows)
        GTEST_SKIP() << "the cut follows POSIX, where a name lasts once its folder is "
                        "flushed; Windows writes each rename through";
    std::vector<std::uint8_t> versions[3];
    int calls = 0;
    std::size_t states = 0;
    {
        Run whole;
        Cut(-1, whole, versions);
        if (HasFatalFailure())
            return;
        calls = whole.calls;
        std::map<std::string, const std::vector<std::uint8_t>*> kept;
        if (!whole.firstBackup.empty())
            kept[whole.firstBackup] = &versions[0];
        if (!whole.secondBackup.empty())
            kept[whole.secondBackup] = &versions[1];
        for (const auto& state : whole.after)
            ASSERT_TRUE(Holds(state, {&versions[2]}, kept)) << "after the save";
    }
    for (int at = 0; at < calls; ++at)
    {
        Run run;
        std::vector<std::uint8_t> now[3];
        Cut(at, run, now);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(now[1], versions[1]);
        std::map<std::string, const std::vector<std::uint8_t>*> kept;
        if (!run.firstBackup.empty())
            kept[run.firstBackup] = &now[0];
        ASSERT_FALSE(run.cut.empty());
        for (const auto& state : run.cut)
            ASSERT_TRUE(Holds(state, {&now[1], &now[2]}, kept,
                              GetParam().road == Road::NoLinksNoHold ? &now[1] : nullptr))
                << "cut before " << run.step;
        states += run.cut.size();
        const auto without =
            std::find_if(run.cut.begin(), run.cut.end(),
                         [](const auto& state) { return !state.contains("game.sav"); });
        if (without != run.cut.end())
            ExpectNextSaveKeeps(*without, now[1]);
    }
    std::cout << "[          ] " << calls << " cuts, " << states << " states left by them\n";
}

INSTANTIATE_TEST_SUITE_P(Saves, PowerCutTest, testing::ValuesIn(kCutCases), test::CaseName());

} // namespace
} // namespace tarnwick
