#include "io/file_system.h"
#include "io/file_system_parts.h"
#include "io/paths.h"
#include "io/read_file.h"
#include "io/refusals.h"
#include "io/replace.h"
#include "io/temp_names.h"

#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/temp_dir.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#ifndef _WIN32
#include "io/file_system_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

namespace fs = std::filesystem;

// The new content: byte i is i * 7 modulo 256, so index 37 gives 259 - 256 = 3. As 7 is odd, each
// run of 256 bytes holds every byte value once, zero included. At 70000 bytes it is well past the
// 4096 after which LaterWriteFails strikes, so that case stops with a partly written file.
std::vector<std::uint8_t> NewBytes()
{
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Holds a zero and a 0xFF byte, so code that treats the content as text or stops at a zero would
// fail the comparisons.
const std::vector<std::uint8_t> kOld{'o', 'l', 'd', 0, 0xFF};

// The mask keeps the set-id and sticky bits as well as the nine access bits, so a stray extra bit
// also breaks a comparison with 0640. A link is followed: the mode is that of the file it leads
// to.
std::uint32_t ModeOf(const std::string& path)
{
    return static_cast<std::uint32_t>(fs::status(PathOf(path)).permissions() & fs::perms::mask);
}

using test::UmaskGuard;

struct FaultCase
{
    const char* name;
    // The step that is made to fail, and also the one that FileResult::failed must name.
    FileStep step;
    // Goes into failAfterBytes. It is nonzero only for LaterWriteFails, which separates a write
    // that fails at once from one that fails with data already in the new file.
    std::size_t bytesBeforeFailure;
};

// One row for each step at which a replace is made to fail; Write has two, for the first and for a
// later write.
const FaultCase kFaultCases[] = {
    {"InspectFails", FileStep::Inspect, 0},  {"CreateFails", FileStep::Create, 0},
    {"FirstWriteFails", FileStep::Write, 0}, {"LaterWriteFails", FileStep::Write, 4096},
    {"FlushFails", FileStep::Flush, 0},      {"LinkFails", FileStep::Link, 0},
    {"CloseFails", FileStep::Close, 0},      {"RenameFails", FileStep::Rename, 0},
};

// Both ways of making the new file: unnamed until it is complete, and named
// from the start where the file system cannot do otherwise.
struct TempKind
{
    const char* name;
    // A reference, so the address identifies the file system: the fault test compares it with
    // NamedTempFileSystem() to skip the link step. Inside this struct the name hides the namespace
    // alias fs.
    FileSystem& fs;
};

const TempKind kTempKinds[] = {{"unnamed", RealFileSystem()}, {"named", NamedTempFileSystem()}};

class ReplaceFault : public testing::TestWithParam<FaultCase>
{
};

// Each step's failure is tried with both kinds of temporary, and with and without an old file:
// four runs a row, but two for LinkFails, which applies to the unnamed kind alone.
TEST_P(ReplaceFault, LeavesOldFileAndNoTemporary)
{
    const FaultCase& c = GetParam();
    for (const TempKind& kind : kTempKinds)
        for (bool existing : {true, false})
        {
            // A named file is never linked.
            if (c.step == FileStep::Link && &kind.fs == &NamedTempFileSystem())
                continue;
            SCOPED_TRACE(std::string(kind.name) +
                         (existing ? ", existing target" : ", new target"));
            test::TempDir dir;
            const std::string target = dir.file("target.sav");
            if (existing)
            {
                test::WriteAll(target, kOld);
                // Set explicitly after the write, so that the mode compared below does not depend
                // on the umask of whoever runs the tests.
                fs::permissions(target, fs::perms(0640));
            }
            test::FailingFileSystem failing(kind.fs);
            failing.failAt = c.step;
            failing.error = EIO;
            failing.failAfterBytes = c.bytesBeforeFailure;

            const FileResult result = ReplaceFile(target, NewBytes(), failing);
            EXPECT_EQ(result.failed, c.step);
            // Clearing up after the failure must not replace the error: the caller still gets the
            // EIO of the step that failed.
            EXPECT_EQ(result.error, EIO);
            if (existing)
            {
                EXPECT_EQ(test::ReadAll(target), kOld);
                if (!test::kWindows)
                {
                    EXPECT_EQ(ModeOf(target), 0640u);
                }
                // The full listing is compared, so a temporary under whatever name shows up here.
                EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.sav"});
            }
            else
            {
                // With no old file, a failed replace must leave neither a partial target nor a
                // temporary.
                EXPECT_TRUE(dir.entries().empty());
            }
        }
}

// The row's name becomes the end of the test's name, as in
// ReplaceFault.LeavesOldFileAndNoTemporary/InspectFails. GoogleTest wants these unique within the
// suite and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(FileSystem, ReplaceFault, testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FileSystem, CreatesNewFileUnderTheUmask)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoModes;
    UmaskGuard mask(027);
    test::TempDir dir;
    const std::string target = dir.file("new.sav");
    const FileResult result = ReplaceFile(target, NewBytes(), RealFileSystem());
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(test::ReadAll(target), NewBytes());
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.sav"});
}

TEST(FileSystem, ReplacedFileKeepsItsPermissionBits)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoModes;
    UmaskGuard mask(077);
    test::TempDir dir;
    const std::string target = dir.file("old.sav");
    test::WriteAll(target, kOld);
    fs::permissions(PathOf(target), fs::perms(0644));

    EXPECT_TRUE(ReplaceFile(target, NewBytes(), RealFileSystem()).ok());
    EXPECT_EQ(test::ReadAll(target), NewBytes());
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.sav"});
}

// A link, possibly relative, possibly through a second link, possibly
// dangling: the final file is written in its own folder, every link stays.
struct LinkCase
{
    const char* name;
    // A leading '@' marks a path that the test makes absolute, because the temporary folder is
    // known only at run time.
    const char* firstLink;  // dir/link points here
    const char* secondLink; // when set, real/hop points here
    bool targetExists;
};

// In ChainOfLinks, dir/link leads to real/hop, whose relative text target.sav counts from real and
// not from dir. Resolving it against the first link's folder would miss the file.
const LinkCase kLinkCases[] = {
    {"RelativeLink", "real/target.sav", nullptr, true},
    {"AbsoluteLink", "@real/target.sav", nullptr, true},
    {"ChainOfLinks", "real/hop", "target.sav", true},
    {"DanglingLink", "real/target.sav", nullptr, false},
};

class ReplaceThroughLink : public testing::TestWithParam<LinkCase>
{
};

TEST_P(ReplaceThroughLink, ReplacesThePointedToFile)
{
    if (test::kWindows)
        GTEST_SKIP() << test::kNoSymlinks;
    const LinkCase& c = GetParam();
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string real = dir.file("real/target.sav");
    if (c.targetExists)
    {
        test::WriteAll(real, kOld);
        // An unusual mode, open to others but not to the group, so that a default mode cannot
        // match it by chance.
        fs::permissions(real, fs::perms(0604));
    }
    std::string pointee = c.firstLink;
    // "@real/target.sav" loses its '@' and gets the temporary folder in front; the other rows keep
    // their relative text as it is.
    if (pointee.front() == '@')
        pointee = dir.file(pointee.substr(1));
    fs::create_symlink(pointee, dir.path() / "link");
    if (c.secondLink != nullptr)
        fs::create_symlink(c.secondLink, dir.path() / "real/hop");

    // No failure is set here: the wrapper serves to record the folders in which temporaries are
    // made.
    test::FailingFileSystem recording;
    const FileResult result = ReplaceFile(dir.file("link"), NewBytes(), recording);
    ASSERT_TRUE(result.ok()) << static_cast<int>(result.failed) << " " << result.error;

    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
    // The link's own text must be unchanged, which also rules out a link that was removed and made
    // again with a resolved path.
    EXPECT_EQ(fs::read_symlink(dir.path() / "link"), pointee);
    if (c.secondLink != nullptr)
    {
        EXPECT_TRUE(fs::is_symlink(dir.path() / "real/hop"));
    }
    EXPECT_EQ(test::ReadAll(real), NewBytes());
    if (c.targetExists)
    {
        EXPECT_EQ(ModeOf(real), 0604u);
    }
    // Exactly one temporary, made in the folder of the final file and not of the link: a rename
    // cannot cross file systems, and a link may lead to another one.
    ASSERT_EQ(recording.tempFolders.size(), 1u);
    // Compares the folders by identity, since the recorded path may be spelt differently from the
    // one built here.
    EXPECT_TRUE(fs::equivalent(recording.tempFolders[0], dir.path() / "real"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link", "real"}));
}

INSTANTIATE_TEST_SUITE_P(FileSystem, ReplaceThroughLink, testing::ValuesIn(kLinkCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct OsFailureCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; all they
    // need comes in through dir.
    void (*setup)(const test::TempDir& dir);
    // Relative to the temporary folder, and may name a subfolder that does not exist.
    const char* target;
    FileStep step;
    int error;
};

// Failures that the system itself reports, with no fault injected. Most are found by Inspect,
// before anything is made. FolderMissing gets as far as Create: a target that does not exist yet
// is no error to Inspect, and the missing folder shows only when the temporary is to be made in
// it. In LinkCycle, a leads to b and b back to a, hence ELOOP.
const OsFailureCase kOsFailureCases[] = {
    {"TargetIsFolder", [](const test::TempDir& d) { fs::create_directory(d.path() / "x.sav"); },
     "x.sav", FileStep::Inspect, EISDIR},
    {"LinkToFolder",
     [](const test::TempDir& d)
     {
         fs::create_directory(d.path() / "sub");
         fs::create_symlink("sub", d.path() / "x.sav");
     },
     "x.sav", FileStep::Inspect, EISDIR},
    {"FolderIsRegularFile", [](const test::TempDir& d) { test::WriteAll(d.file("plain"), kOld); },
     "plain/x.sav", FileStep::Inspect, ENOTDIR},
    {"LinkCycle",
     [](const test::TempDir& d)
     {
         fs::create_symlink("b", d.path() / "a");
         fs::create_symlink("a", d.path() / "b");
     },
     "a", FileStep::Inspect, ELOOP},
    {"FolderMissing", [](const test::TempDir&) {}, "none/x.sav", FileStep::Create, ENOENT},
    {"TargetIsPipe", [](const test::TempDir& d) { test::MakeFifo(d.file("x.sav")); }, "x.sav",
     FileStep::Inspect, EINVAL},
};

class ReplaceOsFailure : public testing::TestWithParam<OsFailureCase>
{
};

// What a case needs that Windows lacks; empty where it holds there.
std::string_view WindowsLacks(std::string_view name)
{
    if (name == "LinkToFolder" || name == "LinkCycle")
        return test::kNoSymlinks;
    return name == "TargetIsPipe" ? test::kNoFifos : std::string_view();
}

TEST_P(ReplaceOsFailure, FailsWithNothingLeftBehind)
{
    const OsFailureCase& c = GetParam();
    if (test::kWindows && !WindowsLacks(c.name).empty())
        GTEST_SKIP() << WindowsLacks(c.name);
    test::TempDir dir;
    c.setup(dir);
    const std::vector<std::string> before = dir.entries();

    const FileResult result = ReplaceFile(dir.file(c.target), NewBytes(), RealFileSystem());
    EXPECT_EQ(result.failed, c.step);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(dir.entries(), before);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tarnwick-"), std::string::npos) << e.path();
    if (fs::is_regular_file(dir.path() / "plain"))
    {
        EXPECT_EQ(test::ReadAll(dir.file("plain")), kOld);
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystem, ReplaceOsFailure, testing::ValuesIn(kOsFailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A crash can leave a temporary file behind; the next good save of the same
// target clears ours for that target and nothing else.
// Keeps what the sweep hands it, as the backups would.
struct Keeper : StaleTempKeeper
{
    // Notes the bytes even when it answers false, so a test can see what was offered as well as
    // what was accepted.
    bool Keep(const OnDisk& stale) override
    {
        kept.push_back(stale.bytes);
        return keeps;
    }
    // The answer given to the sweep: false stands for a keeper that could not store the bytes, and
    // the sweep must then leave the file where it is.
    bool keeps = true;
    std::vector<std::vector<std::uint8_t>> kept;
};

// Uses EXPECT because GoogleTest's ASSERT macros cannot return from a function that has a value to
// give. If Inspect fails, the test is marked failed but still goes on with the target as it
// stands.
ReplaceTarget TargetOf(const std::string& path)
{
    ReplaceTarget target;
    EXPECT_EQ(RealFileSystem().Inspect(path, target), 0);
    return target;
}

TEST(FileSystem, SweepRemovesOnlyOurStaleTemporariesOfThatTargetAndKeepsWhatDiffers)
{
    const std::vector<std::string> others = {
        ".other.sav.tarnwick-abcd1234.tmp",  // another target's
        ".target.sav.tarnwick-ABCD1234.tmp", // not a tag of ours
        ".target.sav.tarnwick-abc.tmp",
        ".target.sav.tarnwick-abcd1234.tmp.keep",
        "target.sav.bak",
    };
    const std::string ours = ".target.sav.tarnwick-abcd1234.tmp"; // a killed writer's new file
    const std::string copy = ".target.sav.tarnwick-abcd1234.swap";
    const std::string taken = ".target.sav.tarnwick-0z0z0z0z.swap"; // a save taken out
    for (const bool keeps : {false, true})
    {
        SCOPED_TRACE(keeps);
        test::TempDir dir;
        for (const std::string& name : others)
            test::WriteAll(dir.file(name), kOld);
        test::WriteAll(dir.file(ours), kOld);
        test::WriteAll(dir.file(copy), NewBytes());
        test::WriteAll(dir.file(taken), kOld);
        const std::string target = dir.file("target.sav");
        ASSERT_TRUE(ReplaceFile(target, NewBytes(), RealFileSystem()).ok());

        Keeper keeper;
        keeper.keeps = keeps;
        SweepStaleTemps(RealFileSystem(), TargetOf(target), &keeper);
        EXPECT_EQ(keeper.kept, std::vector<std::vector<std::uint8_t>>{kOld})
            << "only what the target does not hold is handed on";
        std::vector<std::string> expected = others;
        expected.push_back("target.sav");
        if (!keeps)
            expected.push_back(taken); // never removed unless kept
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.entries(), expected);
    }
}

// Two writers of one target: the sweep after the first one's replace must
// not take the second one's file from under it.
TEST(FileSystem, SweepLeavesATemporaryFileThatAWriterStillHolds)
{
    for (const TempKind& kind : kTempKinds)
    {
        SCOPED_TRACE(kind.name);
        test::TempDir dir;
        const std::string target = dir.file("target.sav");
        std::string live;
        std::unique_ptr<WritableFile> file;
        // For an unnamed file, live comes back empty; for a named one it is the path of the file.
        ASSERT_EQ(kind.fs.CreateTemp(dir.path().string(), "target.sav", 0600, live, file), 0);
        // Decided by what CreateTemp gave and not by the kind. An unnamed file needs a name before
        // a sweep could find it at all.
        if (live.empty())
        {
            ASSERT_EQ(file->Link(dir.path().string(), "target.sav", live), 0);
        }
        ASSERT_EQ(file->Write(kOld), 0);
        // Closing ends the writing but not the hold: the file object still lives, and the sweep
        // below must respect that until file.reset().
        ASSERT_EQ(file->Close(), 0);

        ASSERT_TRUE(ReplaceFile(target, NewBytes(), kind.fs).ok());
        Keeper keeper;
        SweepStaleTemps(kind.fs, TargetOf(target), &keeper);
        ASSERT_TRUE(fs::exists(live)) << "a live writer's file was swept";

        // Once its writer is gone, the next sweep takes what it left: only
        // ever a new file of its own, under a name that no swap gives.
        file.reset();
        // The leftover now holds kOld while the target holds NewBytes, yet the keeper stays empty:
        // a .tmp file is a new file that never got into place, so no earlier save is lost with it.
        SweepStaleTemps(kind.fs, TargetOf(target), &keeper);
        EXPECT_TRUE(keeper.kept.empty());
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.sav"});
    }
}

// The replace fails at its last step, when its own temporary is complete. That one must go, while
// the older leftover stays, because clearing up belongs to a save that succeeded.
TEST(FileSystem, FailedReplaceLeavesStaleTemporariesForTheNextOne)
{
    test::TempDir dir;
    test::WriteAll(dir.file(".target.sav.tarnwick-abcd1234.tmp"), kOld);
    test::FailingFileSystem failing;
    failing.failAt = FileStep::Rename;
    EXPECT_FALSE(ReplaceFile(dir.file("target.sav"), NewBytes(), failing).ok());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{".target.sav.tarnwick-abcd1234.tmp"});
}

TEST(FileSystem, TemporaryNameOfALongFileNameStillFits)
{
    const std::string name = std::string(250, 'n') + ".sav";
    for (const TempKind& kind : kTempKinds)
    {
        SCOPED_TRACE(kind.name);
        test::TempDir dir;
        test::WriteAll(dir.file(name), kOld);
        const FileResult result = ReplaceFile(dir.file(name), NewBytes(), kind.fs);
        EXPECT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(test::ReadAll(dir.file(name)), NewBytes());
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
    }
    // Two long names that begin alike keep their temporary files apart.
    const std::string other = std::string(250, 'n') + ".bak";
    EXPECT_NE(TempFileName(name, "abcd1234"), TempFileName(other, "abcd1234"));
    EXPECT_TRUE(IsTempFileOf(TempFileName(name, "abcd1234"), name));
    EXPECT_FALSE(IsTempFileOf(TempFileName(name, "abcd1234"), other));
}

} // namespace
} // namespace tarnwick

namespace tarnwick
{
namespace
{

// The length is that of the whole file even when fewer bytes are taken, so a caller can tell a cut
// read from a full one. A limit of 3 gives bytes 1, 2, 3 and length 5; a limit of 0 gives no bytes
// and still length 5.
TEST(FileSystem, ReadFileBytesTakesUpToTheLimitAndTellsTheLength)
{
    test::TempDir dir;
    const std::string path = dir.file("blob");
    const std::vector<std::uint8_t> all{1, 2, 3, 4, 5};
    test::WriteAll(path, all);
    for (const std::size_t limit : {0u, 3u, 5u, 100u})
    {
        SCOPED_TRACE(limit);
        const FileBytes read = ReadFileBytes(path, limit);
        EXPECT_TRUE(read.ok());
        EXPECT_EQ(read.length, 5);
        // A limit above the file's size must not pad the result: 100 gives 5 bytes.
        const std::size_t n = std::min(limit, all.size());
        EXPECT_EQ(read.bytes, std::vector<std::uint8_t>(
                                  all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)));
    }
}

// Both reads fail, but opened tells them apart: a missing name never opened, while a folder did
// open and only then proved unreadable as a file.
TEST(FileSystem, ReadFileBytesSaysWhetherTheNameOpened)
{
    test::TempDir dir;
    fs::create_directory(dir.file("folder"));
    const FileBytes missing = ReadFileBytes(dir.file("missing"), 10);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(missing.opened);
    const FileBytes folder = ReadFileBytes(dir.file("folder"), 10);
    EXPECT_EQ(folder.error, EISDIR);
    EXPECT_TRUE(folder.opened);
}

// A name that is taken is tried again under the next tag: the tags must be
// ours to recognise after a crash, and must not repeat.
TEST(FileSystem, TempTagsAreOursAndDoNotRepeat)
{
    detail::TempTags tags;
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i)
    {
        const std::string tag = tags.Next();
        // Taking the name apart must give back the target's name; a tag that the parser did not
        // accept would leave files that no sweep recognises.
        ASSERT_EQ(TempFileStem(TempFileName("a.sav", tag)), "a.sav") << tag;
        ASSERT_TRUE(seen.insert(tag).second) << tag;
    }
}

// One result read into again and again, as check reads many images: each
// read leaves exactly what a fresh read would, nothing of the one before.
TEST(FileSystem, ReadFileBytesIntoAnEarlierResultKeepsNothingOfIt)
{
    test::TempDir dir;
    test::WriteAll(dir.file("long"), std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    test::WriteAll(dir.file("short"), std::vector<std::uint8_t>{9, 8});
    test::WriteAll(dir.file("other"), std::vector<std::uint8_t>{7, 7, 7, 7, 7});
    fs::create_directory(dir.file("folder"));
    FileBytes into;
    // The order matters: a shorter file follows a longer one, an error follows a success, and a
    // success follows an error. With the limit of 4, both long and other give length 5 and four
    // bytes, so only the content shows whether old bytes stayed.
    for (const char* name : {"long", "short", "missing", "other", "folder", "short", "long"})
    {
        SCOPED_TRACE(name);
        ReadFileBytes(dir.file(name), 4, into);
        const FileBytes fresh = ReadFileBytes(dir.file(name), 4);
        EXPECT_EQ(into.error, fresh.error);
        EXPECT_EQ(into.opened, fresh.opened);
        EXPECT_EQ(into.length, fresh.length);
        EXPECT_EQ(into.id, fresh.id);
        EXPECT_EQ(into.bytes, fresh.bytes);
    }
}

// Read again until two reads agree, into one result for many files, as check
// reads its images: it leaves what a fresh read does, for files shorter than
// the limit, longer, and past the blocks the second read compares at a time.
TEST(FileSystem, ReadFileSettledGivesWhatAFreshReadGives)
{
    test::TempDir dir;
    std::vector<std::string> names;
    for (const std::size_t size : {0u, 5u, 16384u, 16385u, 40000u})
    {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + size);
        names.push_back("file" + std::to_string(size));
        test::WriteAll(dir.file(names.back()), bytes);
    }
    names.push_back("missing");
    fs::create_directory(dir.file("folder"));
    names.push_back("folder");
    FileBytes into;
    for (const std::size_t limit : {4u, 16384u, 65536u})
    {
        for (const std::string& name : names)
        {
            SCOPED_TRACE(name + " up to " + std::to_string(limit));
            ReadFileSettled(dir.file(name), limit, into);
            const FileBytes fresh = ReadFileBytes(dir.file(name), limit);
            EXPECT_EQ(into.error, fresh.error);
            EXPECT_EQ(into.opened, fresh.opened);
            EXPECT_EQ(into.length, fresh.length);
            EXPECT_EQ(into.id, fresh.id);
            EXPECT_EQ(into.bytes, fresh.bytes);
        }
    }
}

// Another program's write in place, seen half done by a read: the first
// reads give a mix of two saves, until the write ends (writesLeft 0) or
// never (writesLeft below 0).
class HalfWritten : public FileSystem
{
  public:
    int writesLeft = 1;
    std::vector<std::uint8_t> whole;

    int CreateTemp(const std::string& dir, std::string_view stem, std::uint32_t mode,
                   std::string& path, std::unique_ptr<WritableFile>& file) override
    {
        return RealFileSystem().CreateTemp(dir, stem, mode, path, file);
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        return RealFileSystem().Rename(from, to);
    }
    int RenameNew(const std::string& from, const std::string& to) override
    {
        return RealFileSystem().RenameNew(from, to);
    }
    int Remove(const std::string& path) override { return RealFileSystem().Remove(path); }
    void SyncDir(const std::string& dir) override { RealFileSystem().SyncDir(dir); }
    FileBytes ReadFile(const std::string& path, std::size_t limit, bool all) override
    {
        FileBytes read = FileSystem::ReadFile(path, limit, all);
        if (writesLeft != 0 && read.bytes.size() == whole.size())
        {
            // A different part of the new save reached the file each time.
            const std::size_t done = (++reads * 4096) % whole.size();
            std::copy(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(done),
                      read.bytes.begin());
            if (writesLeft > 0)
                --writesLeft;
        }
        return read;
    }

  private:
    std::size_t reads = 0;
};

TEST(FileSystem, AReadIsTwoReadsThatAgree)
{
    test::TempDir dir;
    const std::string path = dir.file("game.sav");
    const std::vector<std::uint8_t> old(65536, 0x11);
    test::WriteAll(path, old);
    HalfWritten seam;
    seam.whole.assign(65536, 0x22);

    const OnDisk once = ReadOnDisk(path, seam);
    EXPECT_EQ(once.error, 0);
    EXPECT_EQ(once.bytes, old) << "a half-written save was read as one";

    seam.writesLeft = -1;
    const OnDisk never = ReadOnDisk(path, seam);
    EXPECT_EQ(never.error, kFileKeepsChanging);
    EXPECT_TRUE(never.bytes.empty());
}

#ifndef _WIN32
// Another program that opened the image before the replace writes into it
// after: that save is kept, in the file taken out, which stays for the next
// writer to keep, or, where the old file is held open, put back.
TEST(FileSystem, ASaveWrittenIntoTheReplacedFileAfterIsKept)
{
    for (const bool exchange : {true, false})
    {
        SCOPED_TRACE(exchange ? "swapped" : "moved aside");
        test::TempDir dir;
        const std::string path = dir.file("game.sav");
        test::WriteAll(path, std::vector<std::uint8_t>(65536, 0x11));
        const OnDisk read = ReadOnDisk(path, RealFileSystem());
        const std::unique_ptr<FileSystem> fs =
            detail::FileSystemLacking({exchange ? 0 : EPERM, exchange});
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::vector<std::uint8_t> theirs(65536, 0x33);
        // Once the new file is in place, and the writer has had its look at
        // the old one: it then waits for this handle to close.
        std::thread late(
            [&]
            {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (test::ReadAll(path) != NewBytes() &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), 65536);
                ::close(fd);
            });
        const FileResult result = ReplaceFile(path, NewBytes(), read, *fs);
        late.join();
        // Swapped, it is kept beside the new image; held open, it goes back.
        bool kept =
            !exchange && result.failed == FileStep::Changed && test::ReadAll(path) == theirs;
        if (exchange)
        {
            EXPECT_TRUE(result.ok()) << static_cast<int>(result.failed) << " " << result.error;
            EXPECT_EQ(test::ReadAll(path), NewBytes());
        }
        for (const std::string& name : dir.entries())
            kept = kept || (IsSwapFileName(name) && test::ReadAll(dir.file(name)) == theirs);
        EXPECT_TRUE(kept) << "the save written after the replace is gone";
    }
}
#endif

#ifndef _WIN32
// An in-place write between the read and the replace that leaves the size
// and the time as they were (a write changes the time when it starts, which
// may be before the read): only the bytes tell, and the replace is refused,
// at the last look, at the swap, or after the rename without the swap.
TEST(FileSystem, AWriteInPlaceIsSeenByItsBytes)
{
    test::TempDir dir;
    const std::string path = dir.file("game.sav");
    const std::vector<std::uint8_t> ours(65536, 0x11);
    const std::vector<std::uint8_t> theirs(65536, 0x33);
    OnDisk read;
    const auto writeInPlace = [&]
    {
        test::WriteAll(path, theirs);
        const timespec times[2] = {
            {0, UTIME_OMIT},
            {read.id.modifiedNs / 1'000'000'000, read.id.modifiedNs % 1'000'000'000}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    struct InPlace : ReplaceHook
    {
        std::function<void()> write;
        FileResult BeforeRename() override
        {
            write();
            return {};
        }
    };
    for (const char* when : {"BeforeTheLastLook", "BeforeTheSwap", "BeforeTheRenameWithoutTheSwap"})
    {
        const std::string_view at = when;
        test::WriteAll(path, ours);
        read = ReadOnDisk(path, RealFileSystem());
        const std::unique_ptr<FileSystem> lacking =
            detail::FileSystemLacking({0, at != "BeforeTheRenameWithoutTheSwap"});
        test::FailingFileSystem seam(*lacking);
        InPlace hook;
        hook.write = writeInPlace;
        if (at != "BeforeTheLastLook")
        {
            seam.beforeRename = [&, once = true](const std::string& to) mutable
            {
                if (to == path && std::exchange(once, false))
                    writeInPlace();
            };
        }
        const FileResult result =
            ReplaceFile(path, NewBytes(), read, seam, at == "BeforeTheLastLook" ? &hook : nullptr);
        EXPECT_EQ(result.failed, FileStep::Changed) << when;
        EXPECT_EQ(test::ReadAll(path), theirs) << when;
        for (const std::string& name : dir.entries())
            EXPECT_FALSE(TempFileStem(name)) << name << " left " << when;
    }
}
#endif

} // namespace
} // namespace tarnwick
