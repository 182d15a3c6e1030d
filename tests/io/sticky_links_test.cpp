// Links are followed only as the kernel would follow them: another user's
// link in a shared sticky folder (as in /tmp) must not lead a write to a
// file of the user's own.
#include "io/file_system.h"
#include "io/refusals.h"
#include "io/replace.h"

#include "support/platform.h"
#include "support/table_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick
{
namespace
{

using tarnwick::test::PrintTo;

// The id columns are passed straight to chown. They can use 0 for the user's own because the test
// runs as root, whose id is 0.
struct LinkCase
{
    const char* name;
    unsigned folderMode;
    unsigned folderOwner; // 0: the user's own
    unsigned linkOwner;   // 0: the user's own
    bool followed;
};

constexpr unsigned kOther = 2002;
constexpr unsigned kThird = 2003;

// A link is refused when three things hold at once: the folder is sticky, everyone may write in
// it, and the link's owner is neither the process's user nor the folder's owner. In the first row
// mode 01777 meets two of them and owner 2002 is neither 0 nor 0, so it is refused. Mode 01775
// lacks the write bit for others, so the same link is followed.
const LinkCase kLinkCases[] = {
    {"AnotherUsersLinkInTheUsersSharedFolder", 01777, 0, kOther, false},
    {"AnotherUsersLinkInAThirdUsersSharedFolder", 01777, kThird, kOther, false},
    {"TheFolderOwnersOwnLink", 01777, kOther, kOther, true},
    {"TheUsersOwnLinkInAnotherUsersFolder", 01777, kOther, 0, true},
    {"StickyButOnlyItsGroupMayWrite", 01775, 0, kOther, true},
    {"OpenToAllButNotSticky", 0777, 0, kOther, true},
};

class StickyLinks : public testing::TestWithParam<LinkCase>
{
};

TEST_P(StickyLinks, AreFollowedOnlyAsTheKernelWould)
{
#ifdef _WIN32
    GTEST_SKIP() << test::kNoOwners;
#else
    const LinkCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "making links of other owners needs root";
    test::TempDir dir;
    const std::string mine = dir.file("mine.sav");
    test::WriteText(mine, "private");
    const std::string shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    const std::string link = dir.file("shared/card.sav");
    std::filesystem::create_symlink(mine, link);
    // lchown changes the link itself; chown would pass through it and give away mine.sav.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    // Creating the folder left its mode subject to the umask, so the exact bits are set here.
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);

    ReplaceTarget target;
    const int inspected = RealFileSystem().Inspect(link, target);
    const OnDisk read = ReadOnDisk(link, RealFileSystem());
    const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
    const FileResult written = ReplaceFile(link, bytes, RealFileSystem());
    if (c.followed)
    {
        EXPECT_EQ(inspected, 0);
        // The target is the file behind the link, so the replacement lands there and not on the
        // link's name.
        EXPECT_EQ(target.path, mine);
        EXPECT_EQ(read.error, 0);
        EXPECT_TRUE(written.ok());
        EXPECT_EQ(test::ReadText(mine), "new");
    }
    else
    {
        EXPECT_EQ(inspected, kLinkNotFollowed);
        EXPECT_EQ(read.error, kLinkNotFollowed);
        EXPECT_EQ(written.failed, FileStep::Inspect);
        EXPECT_EQ(written.error, kLinkNotFollowed);
        EXPECT_EQ(test::ReadText(mine), "private");
    }
    // This holds in both branches: a rename onto the link's own name would turn it into a plain
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
#endif
}

INSTANTIATE_TEST_SUITE_P(Links, StickyLinks, testing::ValuesIn(kLinkCases), test::CaseName());

} // namespace
} // namespace tarnwick
