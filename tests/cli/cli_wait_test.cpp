// A writer that finds the image's folder locked by another program waits no
// longer than --wait allows, says what it waits for, and then gives up
// having changed nothing.
#include "cli_fixture.h"

#include "io/write_lock.h"
#include "support/platform.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarnwick::test::cli
{
namespace
{

using namespace std::chrono_literals;

struct WaitCase
{
    const char* name;
    const char* wait; // --wait's value; none: the default
    std::chrono::milliseconds heldFor;
    int code;
    bool toldWaiting; // the wait was said after a second
};

const WaitCase kWaitCases[] = {
    {"NotAtAll", "0", 3000ms, 3, false},
    {"GivesUpAfterTheTimeAllowed", "2", 4000ms, 3, true},
    {"GoesOnOnceTheLockIsFree", nullptr, 1500ms, 0, true},
};

class WaitTest : public ProgramTest, public testing::WithParamInterface<WaitCase>
{
};

TEST_P(WaitTest, WaitsOnlyAsLongAsAllowed)
{
    if (test::kWindows)
        GTEST_SKIP() << "the held lock is the POSIX folder lock";
    const WaitCase& c = GetParam();
    const std::string image = Image("g.sav", Numbered("E", 2));
    const auto before = Snapshot();
    WriteLock held;
    ASSERT_EQ(LockForWrite(image, held), 0);
    std::thread release(
        [&]
        {
            std::this_thread::sleep_for(c.heldFor);
            held.Release();
        });
    Strings line{"delete", "@g.sav", "1"};
    if (c.wait != nullptr)
        line.insert(line.begin() + 1, {"--wait", c.wait});
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = Run(line);
    const auto took = std::chrono::steady_clock::now() - start;
    release.join();

    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.err.find("Waiting for another program") != std::string::npos, c.toldWaiting)
        << run.err;
    if (c.code != 0)
    {
        EXPECT_NE(run.err.find("is saving in the folder \"" + Path("")), std::string::npos)
            << run.err;
        EXPECT_EQ(Snapshot(), before);
        EXPECT_LT(took, c.heldFor);
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, WaitTest, testing::ValuesIn(kWaitCases), test::CaseName());

} // namespace
} // namespace tarnwick::test::cli
