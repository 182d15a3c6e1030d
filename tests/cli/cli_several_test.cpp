// export and move of several entries in one call: the window's names for the
// block files, the window's block moves, and nothing written when any entry
// is refused.
#include "cli/cli_fixture.h"

#include "image/block_file.h"
#include "support/table_cases.h"

#include <algorithm>
#include <filesystem>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
using Strings = std::vector<std::string>;

// 40 entries, titles repeated in other cases, one of them of no usable
// character.
std::vector<SlotRecord> Repeated()
{
    std::vector<SlotRecord> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(Block(60, 1, i % 3 == 0 ? "Save" : i % 3 == 1 ? "SAVE" : "x/y", i));
    // Index 39 would have been another "Save", so this replaces a title rather than adding an
    // entry.
    entries[39] = Block(60, 1, "...", 39);
    return entries;
}

std::string TitleOf(const SlotRecord& r)
{
    // The title ends at its first NUL. One that fills the whole field has none, and std::find then
    // returns the end, so the read never leaves the field.
    const auto* bytes = reinterpret_cast<const char*>(r.header.title.data());
    return std::string(bytes, std::find(bytes, bytes + r.header.title.size(), '\0'));
}

// Line numbers as the command takes them, counted from 1.
Strings AllLines()
{
    Strings lines;
    for (int i = 1; i <= 40; ++i)
        lines.push_back(std::to_string(i));
    return lines;
}

struct ExportCase
{
    const char* name;
    Strings args;  // after "export @s.sav"
    Strings taken; // block files already in out/
    // In both tables 0 is success, 1 a refusal over what the entries or the folder hold, and 2
    // arguments that do not fit.
    int code;
    // The files of out/ afterwards with the line each holds; empty: as before.
    std::vector<std::pair<std::string, int>> written;
    // A row that leaves this out expects standard error to be empty.
    std::size_t refusals = 0; // lines on standard error
};

const ExportCase kExports[] = {
    {"RepeatedTitlesNumberedAsTheWindowNamesThem",
     {"1", "2", "3", "4", "39", "--to", "@out"},
     {},
     0,
     {{"Save.blk", 1},
      {"SAVE (2).blk", 2},
      {"x_y.blk", 3},
      {"Save (3).blk", 4},
      {"entry 39.blk", 39}}},
    {"NamesTakenAreEachRefused",
     {"1", "2", "3", "--to", "@out"},
     {"Save.blk", "x_y.blk"},
     1,
     {},
     2},
    {"NamesTakenReplacedWithForce",
     {"1", "3", "--to", "@out", "--force"},
     {"Save.blk"},
     0,
     {{"Save.blk", 1}, {"x_y.blk", 3}}},
    {"AnEntryImportWouldNotTakeBack", {"1", "38", "40", "--to", "@out"}, {}, 1, {}, 1},
    {"DryRun", {"1", "2", "--to", "@out", "--dry-run"}, {}, 0, {}},
    {"NamedTwice", {"39", "...", "--to", "@out"}, {}, 2, {}, 1},
    {"SeveralWrongNames", {"1", "41", "nothing", "--to", "@out"}, {}, 2, {}, 2},
    {"OneToAFile", {"2", "@out/one.blk"}, {}, 0, {{"one.blk", 2}}},
    {"TwoWithoutAFolder", {"1", "2", "@out/one.blk"}, {}, 2, {}, 1},
};

class ExportSeveral : public ProgramTest, public testing::WithParamInterface<ExportCase>
{
};

TEST_P(ExportSeveral, WritesAllOrNone)
{
    const ExportCase& c = GetParam();
    std::vector<SlotRecord> source = Repeated();
    // A save state of its header alone, at which an image's chain ends.
    source[38] = source[39];
    source[39] = Block(48, 0, "Stub");
    Image("s.sav", source);
    // Iterating over a missing folder would throw, so it is made even for rows that take no names.
    std::filesystem::create_directory(Path("out"));
    for (const std::string& name : c.taken)
        File("out/" + name, {1, 2, 3});
    // Taken after the setup, so the files already in out/ count as unchanged.
    const auto before = Snapshot();

    Strings args{"export", "@s.sav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(Lines(run.err).size(), c.refusals) << run.err;
    // Refused rows and the dry run end here, with nothing on disk changed.
    if (c.written.empty())
    {
        EXPECT_EQ(Snapshot(), before);
        return;
    }
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Path("out")))
        files += e.is_regular_file() ? 1 : 0;
    // Each taken name in a successful row is also in written, so it is subtracted to avoid
    // counting it twice: with force, 2 + 1 - 1 = 2 files.
    EXPECT_EQ(files, c.written.size() + c.taken.size() -
                         (c.code == 0 && !c.taken.empty() ? c.taken.size() : 0));
    for (const auto& [name, line] : c.written)
        EXPECT_EQ(ReadAll(Path("out/" + name)),
                  BlockBytes(source[static_cast<std::size_t>(line - 1)]))
            << name;
    EXPECT_EQ(Lines(run.out).size(), c.written.size());
}

INSTANTIATE_TEST_SUITE_P(Cli, ExportSeveral, testing::ValuesIn(kExports), test::CaseName());

TEST_F(ProgramTest, ExportOfFortyEntriesIntoAFolderHoldingSomeOfTheirNames)
{
    Image("s.sav", Repeated());
    std::filesystem::create_directory(Path("out"));
    File("out/SAVE (2).blk", {1});
    File("out/Save (5).blk", {2});
    Strings args{"export", "@s.sav", "--to", "@out"};
    const Strings lines = AllLines();
    args.insert(args.end(), lines.begin(), lines.end());
    const auto before = Snapshot();
    const CliRun refused = Run(args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(Lines(refused.err).size(), 2u) << refused.err;
    EXPECT_EQ(Snapshot(), before);

    // The same arguments run again, now over the two files the refused call left alone.
    args.push_back("--force");
    const CliRun forced = Run(args);
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(Lines(forced.out).size(), 40u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("out")),
                            std::filesystem::directory_iterator()),
              40);
    EXPECT_EQ(BackupNames().size(), 2u) << "each file replaced is kept";
}

// Several entries move as the window moves the lines selected.
struct MoveCase
{
    const char* name;
    Strings args; // after "move @d.sav"
    int code;
    Strings after; // the titles afterwards; empty: as before
};

Strings Titles(int count)
{
    Strings titles;
    for (int i = 0; i < count; ++i)
        titles.push_back("D" + std::to_string(i));
    return titles;
}

// Swaps use indexes from 0 and apply in order, each to the result of the one before. {1, 2}, {3,
// 4} gives D0 D2 D1 D4 D3.
Strings Moved(int count, std::initializer_list<std::pair<int, int>> swaps)
{
    Strings titles = Titles(count);
    for (const auto& [a, b] : swaps)
        std::swap(titles[static_cast<std::size_t>(a)], titles[static_cast<std::size_t>(b)]);
    return titles;
}

const MoveCase kMoves[] = {
    {"FirstAndLastUp", {"1", "40", "--up"}, 0, Moved(40, {{38, 39}})},
    {"FirstAndLastDown", {"40", "1", "--down"}, 0, Moved(40, {{0, 1}})},
    {"TopRunUp", {"1", "2", "--up"}, 0, {}},
    {"BottomRunDown", {"39", "40", "--down"}, 0, {}},
    {"TwoApartUp", {"3", "5", "--up"}, 0, Moved(40, {{1, 2}, {3, 4}})},
    {"ToTheTop",
     {"D5", "3", "--to", "1"},
     0,
     []
     {
         // The block keeps the order of the list, not of the arguments: D2 lands before D5
         // although D5 is named first.
         Strings t = Titles(40);
         const std::string d2 = t[2], d5 = t[5];
         // The higher index goes first, so that index 2 still points at D2.
         t.erase(t.begin() + 5);
         t.erase(t.begin() + 2);
         t.insert(t.begin(), {d2, d5});
         return t;
     }()},
    {"ToTheLastLineTheyFit",
     {"1", "2", "--to", "39"},
     0,
     []
     {
         Strings t = Titles(40);
         std::rotate(t.begin(), t.begin() + 2, t.end());
         return t;
     }()},
    {"PastTheLastLineTheyFit", {"1", "2", "--to", "40"}, 2, {}},
    {"NamedTwice", {"1", "D0", "--up"}, 2, {}},
    {"WrongNamesEachSaid", {"41", "nothing", "--down"}, 2, {}},
};

class MoveSeveral : public ProgramTest, public testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveSeveral, MovesTheBlockOrNothing)
{
    const MoveCase& c = GetParam();
    const std::string dest = Image("d.sav", Numbered("D", 40));
    const auto before = ReadAll(dest);
    Strings args{"move", "@d.sav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.code, c.code) << run.err;
    // The name is compared as a std::string because == on two char pointers would compare
    // addresses.
    if (c.code == 2)
    {
        // Each wrong name is said.
        EXPECT_EQ(Lines(run.err).size(), c.name == std::string("WrongNamesEachSaid") ? 2u : 1u)
            << run.err;
    }
    // Covers moves that succeed without effect as well as refused ones; the image must match byte
    // for byte.
    if (c.after.empty())
    {
        EXPECT_EQ(ReadAll(dest), before);
        return;
    }
    const PaneSlots slots = ReadPane(dest);
    Strings titles;
    for (int k = 0; k < CountSlots(slots); ++k)
        titles.push_back(TitleOf(slots[static_cast<std::size_t>(k)]));
    // Comparing the whole list also catches an entry lost or doubled by the move.
    EXPECT_EQ(titles, c.after);
}

INSTANTIATE_TEST_SUITE_P(Cli, MoveSeveral, testing::ValuesIn(kMoves), test::CaseName());

} // namespace
} // namespace tarnwick::test::cli
