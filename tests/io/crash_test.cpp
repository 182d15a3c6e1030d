// A child saves an image (with its backup) and writes the settings file in a
// loop; it is killed at random moments. Each file must be whole, old or new,
// after every kill, and one good save later no temporary file of ours may be
// left anywhere.
#include "image/safe_save.h"
#include "image/save_conversation.h"
#include "io/file_system.h"
#include "io/replace.h"
#include "io/temp_names.h"
#include "io/write_lock.h"
#include "settings/settings.h"

#include "support/platform.h"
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
        if (RunSave(request, yes).end != SaveEnd::Saved)
            std::_Exit(2);
        if (WriteSetting(settings, "sram8", "src", values[v], Fs()).status != SettingStatus::Ok)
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

} // namespace
} // namespace tarnwick
