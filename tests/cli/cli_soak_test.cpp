// Several tarnwick-cli writers and an outside writer, such as the emulator,
// on one image at once.
#include "cli/cli_fixture.h"

#include "display/listing.h"
#include "image/save_image.h"
#include "io/backups.h"

#include "support/platform.h"

#include <cstdio>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <mutex>
#include <thread>

namespace tarnwick::test::cli
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// The title in the last used slot, or an empty string when the count is zero, so an empty image
// never matches a writer's title. On Windows the test is skipped and nothing calls this, hence
// maybe_unused.
[[maybe_unused]] std::string LastTitle(const Bytes& image)
{
    const PaneSlots slots = ParseImage(image).slots;
    const int count = CountSlots(slots);
    return count == 0 ? "" : TitleText(slots[static_cast<std::size_t>(count - 1)].header);
}

// Each run appends an entry of its own title, so a state is known by the
// title of its last entry. The outside writer does the same without the
// lock; it swaps its new file in whole, so what it replaced is known too:
// that is its own loss, not one of ours.
TEST_F(CliTest, WritersSideBySideLoseNoStateTheyReportedAsSaved)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot exchange two names at once, as the outside writer does";
#else
    constexpr int kWriters = 4;
    constexpr int kRuns = 4;
    constexpr int kOutsideWrites = 3;
    const std::string image = Image("card.sav", {Block(60, 0, "start")});
    std::vector<std::string> blocks;
    for (int w = 0; w < kWriters; ++w)
    {
        for (int n = 0; n < kRuns; ++n)
        {
            // Titles such as w2-3 are unique across writers and runs. The block files exist before
            // any thread starts, so the threads only have to rebuild the same name.
            const std::string title = "w" + std::to_string(w) + "-" + std::to_string(n);
            File(title + ".blk", BlockBytes(Block(60, 0, title)));
        }
    }

    struct Reported
    {
        std::string title;
        CliRun run;
    };
    // Sized for all writers before the first thread starts. Each thread appends only to its own
    // list, so the lists need no lock, and they are read after the joins.
    std::vector<std::vector<Reported>> reported(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
    {
        // w is copied because the loop changes it while earlier threads are still running.
        writers.emplace_back(
            [&, w]
            {
                for (int n = 0; n < kRuns; ++n)
                {
                    const std::string title = "w" + std::to_string(w) + "-" + std::to_string(n);
                    reported[static_cast<std::size_t>(w)].push_back(
                        {title, RunProgram({"import", image, Path(title + ".blk")})});
                }
            });
    }

    std::vector<std::string> outsideTitles;
    std::vector<Bytes> replacedOutside;
    const std::string swap = Path("outside.swap");
    for (int k = 0; k < kOutsideWrites; ++k)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        PaneSlots slots = ParseImage(ReadAll(image)).slots;
        const std::string title = "outside-" + std::to_string(k);
        const int count = CountSlots(slots);
        // count doubles as the index of the slot to fill, so it has to lie below the limit. The
        // image can hold at most 1 + 16 + 3 = 20 entries here.
        ASSERT_LT(count, kMaxEntries);
        slots[static_cast<std::size_t>(count)] = Block(60, 1, title);
        WriteAll(swap, BuildImage(slots));
        // The exchange is atomic and leaves the replaced file under the swap name. If a writer
        // saved after the read above, its state is therefore still found there, where a plain
        // rename would have dropped it.
        ASSERT_EQ(::renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, image.c_str(), RENAME_EXCHANGE), 0);
        // Must be read before the unlink, since this may be the only copy of that state.
        replacedOutside.push_back(ReadAll(swap));
        ASSERT_EQ(::unlink(swap.c_str()), 0);
        outsideTitles.push_back(title);
    }
    for (std::thread& t : writers)
        t.join();

    // A saved state may end up in three places: the final image, a backup, or a file the outside
    // writer swapped out.
    std::vector<Bytes> kept{ReadAll(image)};
    for (const std::string& name : BackupNames())
        kept.push_back(ReadAll(BackupFolder() + name));
    kept.insert(kept.end(), replacedOutside.begin(), replacedOutside.end());
    const auto isKept = [&kept](const std::string& title)
    {
        return std::any_of(kept.begin(), kept.end(),
                           [&title](const Bytes& one) { return LastTitle(one) == title; });
    };

    int saved = 0;
    for (const std::vector<Reported>& runs : reported)
    {
        for (const Reported& r : runs)
        {
            SCOPED_TRACE(r.title);
            if (r.run.code == 0)
            {
                ++saved;
                EXPECT_TRUE(isKept(r.title)) << "a state reported as saved is lost";
                continue;
            }
            // A run may fail in one way only, by noticing that the image changed under it.
            EXPECT_EQ(r.run.code, 1) << r.run.err;
            EXPECT_NE(r.run.err.find("changed on disk while it was being written"),
                      std::string::npos)
                << r.run.err;
        }
    }
    // If every run were refused, the loop above would pass without having looked for a single
    // saved state.
    EXPECT_GT(saved, 0);
    for (const std::string& title : outsideTitles)
        EXPECT_TRUE(isKept(title)) << "the outside writer's " << title << " is lost";

    for (const std::string& name : dir.entries())
        EXPECT_TRUE(name == "card.sav" || name.ends_with(".blk")) << "left behind: " << name;
#endif
}

} // namespace
} // namespace tarnwick::test::cli
