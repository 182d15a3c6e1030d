// A hold names a file or folder as UTF-8 text whatever its own name's bytes,
// and lets go of it when it ends.
#include "io/held_path.h"

#include "io/file_status.h"
#include "support/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarnwick
{
namespace
{

TEST(HeldPathTest, NamesWhatIsThereAndLetsGoWhenItEnds)
{
    if (test::kWindows)
        GTEST_SKIP() << "Windows names are UTF-16 text and need no hold";
    test::TempDir dir;
    const std::string folder = dir.file("Sp\xe9l");
    const std::string file = folder + "/Caf\xe9.sav";
    std::filesystem::create_directory(folder);
    std::ofstream(file) << "x";
    // Unreadable: the hold does not read it.
    std::filesystem::permissions(file, std::filesystem::perms::none);

    std::string released;
    {
        const HeldPath heldFile(file);
        HeldPath heldFolder(folder);
        const HeldPath moved = std::move(heldFolder);
        EXPECT_EQ(StatusOf(heldFile.name()).kind, FileKind::Regular) << heldFile.name();
        EXPECT_EQ(StatusOf(moved.name()).kind, FileKind::Folder) << moved.name();
        EXPECT_EQ(heldFolder.name(), "");
        released = heldFile.name();
    }
    EXPECT_EQ(StatusOf(released).kind, FileKind::Missing);
    EXPECT_EQ(HeldPath(folder + "/gone.sav").name(), "");
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

} // namespace
} // namespace tarnwick
