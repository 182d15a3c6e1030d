// The emulator saves at every step of a replace, between any two calls the
// writer makes: afterwards its last save is in the image or a backup, and a
// writer that said "changed" left nothing of its own in the image.
#include "image/save_conversation.h"

#include "image/image_bytes.h"
#include "image/locked_replace.h"
#include "io/temp_names.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#ifndef _WIN32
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
    bool noExchange; // a file system that cannot swap two names
    bool killed;     // the writer dies at that step; the next save follows
};

const StepCase kStepCases[] = {
    {"ByRename", Emulator::ByRename, false, false},
    {"InPlace", Emulator::InPlace, false, false},
    {"ByRenameWithoutTheSwap", Emulator::ByRename, true, false},
    {"InPlaceWithoutTheSwap", Emulator::InPlace, true, false},
    {"ByRenameAndTheWriterKilled", Emulator::ByRename, false, true},
    {"InPlaceAndTheWriterKilled", Emulator::InPlace, false, true},
};

class ReplaceSteps : public testing::TestWithParam<StepCase>
{
  protected:
    void SetUp() override { test::WriteAll(image, original); }

    // One save of mine through seam; what it came to.
    SaveEnd Save(FileSystem& seam)
    {
        SaveRequest request(mine, image, BackupPlace{folder, seam, nullptr});
        YesToAll yes;
        return RunSave(request, yes).end;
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
    if (test::kWindows && (c.killed || !c.noExchange))
        GTEST_SKIP() << test::kNoSwap;
    // How many calls one save makes here.
    int steps = 0;
    int lastLook = 0; // the step of the last look at the image before the replace
    {
        test::StepFileSystem count;
        count.noExchange = c.noExchange;
        ASSERT_EQ(Save(count), SaveEnd::Saved);
        steps = count.calls;
        for (int i = 0; i < steps; ++i)
        {
            const std::string& call = count.steps[static_cast<std::size_t>(i)];
            if (call == "Exchange " + image)
                break;
            if (call == "Identify " + image)
                lastLook = i;
        }
        fs::remove_all(folder);
        test::WriteAll(image, original);
    }
    ASSERT_GT(steps, 10);

    for (int at = 0; at < steps; ++at)
    {
        // A save of the emulator's own for every step, told apart by its title.
        const Bytes theirs =
            BuildImage(PaneOf({BlockEntry(60, 0, ("EMU" + std::to_string(at)).c_str())}));
        test::StepFileSystem seam;
        seam.noExchange = c.noExchange;
        seam.at = at;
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
            test::StepFileSystem next;
            ASSERT_EQ(Save(next), SaveEnd::Saved) << "after a kill at step " << at;
        }
        else
#endif
            end = Save(seam);

        const Bytes now = test::ReadAll(image);
        const std::vector<Bytes> kept = Kept();
        const bool inBackup = std::find(kept.begin(), kept.end(), theirs) != kept.end();
        // On Windows, which takes no second name, the file is renamed over
        // without the swap, and the last look is the only guard.
        const bool unguarded = c.noExchange && test::kWindows && at >= lastLook;
        if (!unguarded && saved)
        {
            EXPECT_TRUE(now == theirs || inBackup)
                << "the emulator's save at step " << at << " (" << step << ") is lost";
        }
        if (end == SaveEnd::Changed)
        {
            EXPECT_NE(now, BuildImage(mine))
                << "refused as changed at step " << at << " (" << step << "), yet written";
        }
        for (const std::string& name : dir.entries())
            EXPECT_FALSE(TempFileStem(name))
                << name << " left at step " << at << " (" << step << ")";

        fs::remove_all(folder);
        test::WriteAll(image, original);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ReplaceSteps, testing::ValuesIn(kStepCases), test::CaseName());

} // namespace
} // namespace tarnwick
