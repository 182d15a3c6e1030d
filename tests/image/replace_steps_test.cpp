// The emulator saves at every step of a replace, between any two calls the
// writer makes, alone or with a second Tarnwick writer of the same image:
// afterwards its last save is in the image or a backup, no writer's save
// that it said was written is gone, and a writer that said "changed" left
// nothing of its own in the image.
#include "image/save_conversation.h"
#include "support/outcome_ends.h"

#include "image/image_bytes.h"
#include "image/locked_replace.h"
#include "io/temp_names.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#ifndef _WIN32
#include "io/file_system_posix.h"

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

class YesToAll : public SaveAnswers
{
  public:
    bool Ask(const SaveQuestion&) override { return true; }
};

enum class Emulator
{
    ByRename, // writes a new file and renames it over the image
    InPlace,  // rewrites the image where it is
};

struct StepCase
{
    const char* name;
    Emulator emulator;
    bool noExchange;      // a file system that cannot swap two names
    bool killed;          // the writer dies at that step; the next save follows
    bool noLinks = false; // nor give a file a second name, as FAT and exFAT
};

const StepCase kStepCases[] = {
    {"ByRename", Emulator::ByRename, false, false},
    {"InPlace", Emulator::InPlace, false, false},
    {"ByRenameWithoutTheSwap", Emulator::ByRename, true, false},
    {"InPlaceWithoutTheSwap", Emulator::InPlace, true, false},
    {"ByRenameAndTheWriterKilled", Emulator::ByRename, false, true},
    {"InPlaceAndTheWriterKilled", Emulator::InPlace, false, true},
    {"ByRenameWithoutLinks", Emulator::ByRename, true, false, true},
    {"InPlaceWithoutLinks", Emulator::InPlace, true, false, true},
    {"InPlaceWithoutLinksAndTheWriterKilled", Emulator::InPlace, true, true, true},
};

// The real file system, or for a case without links one that refuses them
// as exFAT does, and the exchange and the rename that may not replace with it.
FileSystem& RealFor(const StepCase& c)
{
#ifndef _WIN32
    static const std::unique_ptr<FileSystem> lacking =
        detail::FileSystemLacking({.linkRefusal = EPERM, .exchange = false});
    if (c.noLinks)
        return *lacking;
#endif
    (void)c;
    return RealFileSystem();
}

class ReplaceSteps : public testing::TestWithParam<StepCase>
{
  protected:
    void SetUp() override
    {
        if (test::kWindows && GetParam().noLinks)
            GTEST_SKIP()
                << "Windows has no second names at all; its own road is the case without the swap";
        test::WriteAll(image, original);
    }

    // One save of slots through seam; what it came to.
    SaveEnd Save(FileSystem& seam, const PaneSlots* slots = nullptr)
    {
        SaveRequest request(slots ? *slots : mine, image, BackupPlace{folder, seam, nullptr});
        YesToAll yes;
        return test::EndOf(RunSave(request, yes));
    }

    // False when the system refused it: Windows renames nothing over a file
    // that another program has open.
    bool SaveAsTheEmulator(const Bytes& theirs)
    {
        if (GetParam().emulator == Emulator::InPlace)
        {
            test::WriteAll(image, theirs);
            return true;
        }
        test::WriteAll(dir.file("emulator.new"), theirs);
        std::error_code ec;
        fs::rename(dir.file("emulator.new"), image, ec);
        if (ec)
            fs::remove(dir.file("emulator.new"));
        return !ec;
    }

    // A save of the emulator's own for every step, told apart by its title.
    static Bytes EmulatorsSave(int at)
    {
        return BuildImage(PaneOf({BlockEntry(60, 0, ("EMU" + std::to_string(at)).c_str())}));
    }

    // A file system of this case that acts before call number at.
    void AtStep(test::StepFileSystem& seam, int at) const
    {
        seam.noExchange = GetParam().noExchange;
        seam.at = at;
    }

    // One save of mine without interference, call by call.
    struct Calls
    {
        int steps = 0;
        int lastLook = 0; // the step of the last look at the image before the replace
        int lock = -1;    // the step that takes the image's lock
        int placed = -1;  // the step that puts the new image in its place
    };
    Calls Count()
    {
        Calls calls;
        test::StepFileSystem count(RealFor(GetParam()));
        AtStep(count, -1);
        EXPECT_EQ(Save(count), SaveEnd::Saved);
        calls.steps = count.calls;
        for (int i = 0; i < calls.steps; ++i)
        {
            const std::string& call = count.steps[static_cast<std::size_t>(i)];
            if (call == "Lock " + image && calls.lock < 0)
                calls.lock = i;
            if (call == "Exchange " + image)
                break;
            if (call == "Identify " + image || call == "ReadFile " + image)
                calls.lastLook = i;
        }
        // Without the swap, the old image is moved aside first.
        for (int i = calls.lastLook + 1; i < calls.steps && calls.placed < 0; ++i)
        {
            const std::string& call = count.steps[static_cast<std::size_t>(i)];
            if (call == "Exchange " + image && !GetParam().noExchange)
                calls.placed = i;
            if (call == "RenameNew " + image || call == "Rename " + image)
                calls.placed = i;
        }
        fs::remove_all(folder);
        test::WriteAll(image, original);
        return calls;
    }

    // What every step must leave: the emulator's save (when the system took
    // it) in the image or a backup, and no temporary file behind.
    void ExpectTheEmulatorsSaveKept(const Bytes& theirs, bool saved, int at, const Calls& calls,
                                    const std::string& step)
    {
        const std::vector<Bytes> kept = Kept();
        const bool inBackup = std::find(kept.begin(), kept.end(), theirs) != kept.end();
        // Without the swap, the new file is renamed over the image in one
        // step, so that the image is never missing; a save another program
        // renames over it in the moment before goes with that rename, where
        // moving the old file aside first would leave the path empty for an
        // in-place writer on every save.
        const bool renamedOverInTheGap = GetParam().noExchange &&
                                         GetParam().emulator == Emulator::ByRename &&
                                         at == calls.placed;
        if (!renamedOverInTheGap && saved)
        {
            EXPECT_TRUE(test::ReadAll(image) == theirs || inBackup)
                << "the emulator's save at step " << at << " (" << step << ") is lost";
        }
        for (const std::string& name : dir.entries())
            EXPECT_FALSE(TempFileStem(name))
                << name << " left at step " << at << " (" << step << ")";
    }

    // A writer's save that said it was written is in the image or, replaced
    // by a later writer that read it, in a backup, unless the emulator saved
    // over it once it was in place; one that said "changed" left nothing of
    // its own in the image.
    void ExpectTheWritersOutcome(const PaneSlots& slots, SaveEnd end, bool savedOverLater,
                                 const char* who, int at, const std::string& step)
    {
        const Bytes bytes = BuildImage(slots);
        const Bytes now = test::ReadAll(image);
        if (end == SaveEnd::Saved && !savedOverLater)
        {
            const std::vector<Bytes> kept = Kept();
            EXPECT_TRUE(now == bytes || std::find(kept.begin(), kept.end(), bytes) != kept.end())
                << "the " << who << " writer's save at step " << at << " (" << step << ") is lost";
        }
        if (end == SaveEnd::Changed)
        {
            EXPECT_NE(now, bytes) << "the " << who << " writer refused as changed at step " << at
                                  << " (" << step << "), yet written";
        }
    }

    std::vector<Bytes> Kept() const
    {
        std::vector<Bytes> kept;
        for (const Backup& b :
             ListBackups(image, BackupPlace{folder, RealFileSystem(), nullptr}).backups)
            kept.push_back(test::ReadAll(b.path));
        return kept;
    }

    test::TempDir dir;
    std::string image = dir.file("game.sav");
    std::string folder = dir.file("backups/");
    const Bytes original = BuildImage(PaneOf({BlockEntry(60, 0, "OLD")}));
    const PaneSlots mine = PaneOf({BlockEntry(60, 0, "MINE"), BlockEntry(70, 1, "MINE")});
};

TEST_P(ReplaceSteps, TheEmulatorsLastSaveIsNeverLost)
{
    const StepCase& c = GetParam();
    if (test::kWindows && c.killed)
        GTEST_SKIP() << test::kNoFork;
    if (test::kWindows && !c.noExchange)
        GTEST_SKIP() << test::kNoSwap;
    // How many calls one save makes here.
    const Calls calls = Count();
    const int steps = calls.steps;
    ASSERT_GT(steps, 10);

    for (int at = 0; at < steps; ++at)
    {
        const Bytes theirs = EmulatorsSave(at);
        test::StepFileSystem seam(RealFor(c));
        AtStep(seam, at);
        std::string step;
        bool saved = true;
        seam.act = [&](const std::string& call, const std::string& path)
        {
            step = call + " " + path;
            saved = SaveAsTheEmulator(theirs);
#ifndef _WIN32
            if (c.killed)
                std::_Exit(0);
#endif
        };
        SaveEnd end = SaveEnd::Saved;
#ifndef _WIN32
        if (c.killed)
        {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                std::_Exit(Save(seam) == SaveEnd::Saved ? 1 : 2);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Killed at the step, or the step came after its last call.
            ASSERT_TRUE(WIFEXITED(status));
            // The next save goes over whatever is there, keeping it first.
            test::StepFileSystem next(RealFor(c));
            ASSERT_EQ(Save(next), SaveEnd::Saved) << "after a kill at step " << at;
        }
        else
#endif
            end = Save(seam);

        ExpectTheEmulatorsSaveKept(theirs, saved, at, calls, step);
        ExpectTheWritersOutcome(mine, end, saved && at > calls.placed, "first", at, step);

        fs::remove_all(folder);
        test::WriteAll(image, original);
    }
}

TEST_P(ReplaceSteps, NoSaveIsLostWithASecondWriter)
{
    const StepCase& c = GetParam();
    if (c.killed)
        GTEST_SKIP() << "a writer killed lets go of its lock; the next one is the case alone";
    if (test::kWindows && !c.noExchange)
        GTEST_SKIP() << test::kNoSwap;
    const Calls calls = Count();
    ASSERT_GT(calls.lock, 0);
    ASSERT_GT(calls.placed, calls.lock);
    const PaneSlots second = PaneOf({BlockEntry(60, 0, "SECOND")});

    for (int at = 0; at < calls.steps; ++at)
    {
        const Bytes theirs = EmulatorsSave(at);
        test::StepFileSystem seam(RealFor(c));
        AtStep(seam, at);
        std::string step;
        bool saved = true;
        // The second writer starts once the emulator has saved, and runs its
        // whole save on its own thread: to the end while the first holds no
        // lock, else up to the lock, where it waits for the first.
        std::thread rival;
        std::atomic<bool> atLock{false};
        std::atomic<bool> done{false};
        SaveEnd secondEnd = SaveEnd::Saved;
        test::StepFileSystem other(RealFor(c));
        AtStep(other, calls.lock);
        other.act = [&](const std::string&, const std::string&) { atLock = true; };
        seam.act = [&](const std::string& call, const std::string& path)
        {
            step = call + " " + path;
            saved = SaveAsTheEmulator(theirs);
            rival = std::thread(
                [&]
                {
                    secondEnd = Save(other, &second);
                    done = true;
                });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done && !atLock && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // At the lock: long enough to take it when it is free.
            for (int i = 0; i < 30 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // From the look under the first writer's lock until its new image is in place.
            if (at > calls.lock + 1 && at <= calls.placed)
            {
                EXPECT_FALSE(done)
                    << "the second writer did not wait at step " << at << " (" << step << ")";
            }
        };
        const SaveEnd first = Save(seam);
        ASSERT_TRUE(rival.joinable()) << "no call at step " << at;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!done)
        {
            ADD_FAILURE() << "the second writer still waits after the first is done, step " << at
                          << " (" << step << ")";
            std::abort();
        }
        rival.join();

        EXPECT_EQ(secondEnd, SaveEnd::Saved) << "at step " << at << " (" << step << ")";
        ExpectTheEmulatorsSaveKept(theirs, saved, at, calls, step);
        ExpectTheWritersOutcome(mine, first, saved && at > calls.placed, "first", at, step);
        // The second writer starts after the emulator's save.
        ExpectTheWritersOutcome(second, secondEnd, false, "second", at, step);

        fs::remove_all(folder);
        test::WriteAll(image, original);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ReplaceSteps, testing::ValuesIn(kStepCases), test::CaseName());

} // namespace
} // namespace tarnwick
