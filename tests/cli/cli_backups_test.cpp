// The backups the command line keeps, lists and restores, and the saves it
// refuses because they would hide entries.
#include "cli/cli_fixture.h"

#include "image/backups.h"
#include "image/save_image.h"
#include "io/file_system.h"
#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/table_cases.h"

#include <filesystem>
#include <functional>
#include <regex>
#include <sys/stat.h>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Images = std::vector<std::vector<std::uint8_t>>;

// text matched as it stands, whatever the path in it holds.
std::string Literally(const std::string& text)
{
    // Matches one character that has a meaning in a regular expression. The replacement puts a
    // backslash before the matched text, which $& stands for, so "d.sav" becomes "d\.sav" and its
    // dot no longer matches any character.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The first number is the block's whole size, 48 bytes of header included. In an image that begins
// with 4 bytes and then A and B, A starts at offset 4, B at 64, and the chain ends at 134.
const SlotRecord kA = Block(60, 0, "A");
const SlotRecord kB = Block(70, 1, "B");
// A save state with no body: the reader stops at it.
const SlotRecord kStop = Block(48, 0, "STOP");

// Gives each test an image with the single entry SRC to copy or export from, and a block file to
// import. A test then writes only the image it means to change.
class BackupsTest : public ProgramTest
{
  protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Image("src.sav", {Block(80, 0, "SRC")});
        File("in.blk", BlockBytes(Block(64, 1, "IN")));
    }

    // The images the backups hold, newest first.
    Images Kept() const
    {
        Images images;
        // The names are read from the oldest to the newest, hence the reverse walk. They are
        // relative to the backup folder, whose path already ends in a separator.
        const std::vector<std::string> names = BackupNames();
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            images.push_back(ReadAll(BackupFolder() + *it));
        return images;
    }
};

// A command line that saves over d.sav. Each must really change an image holding A and B, because
// the test also checks that the bytes differ.
struct SavingCase
{
    const char* name;
    Strings args;
};

const SavingCase kSaving[] = {
    {"Copy", {"copy", "@src.sav", "1", "--to", "@d.sav"}},
    {"Import", {"import", "@d.sav", "@in.blk"}},
    {"Delete", {"delete", "@d.sav", "1"}},
    {"Move", {"move", "@d.sav", "1", "--down"}},
};

class SavingCommand : public BackupsTest, public testing::WithParamInterface<SavingCase>
{
};

TEST_P(SavingCommand, KeepsTheImageItReplaces)
{
    const std::string dest = Image("d.sav", {kA, kB});
    const std::vector<std::uint8_t> before = ReadAll(dest);
    const CliRun run = Run(GetParam().args);
    ASSERT_EQ(run.code, 0) << run.err;
    // Without this check, a command that saved the same bytes again would pass the comparison of
    // the backup below.
    EXPECT_NE(ReadAll(dest), before);
    // Compares the whole set, so a second backup from the same save would fail as well as a wrong
    // one.
    EXPECT_EQ(Kept(), Images{before});
}

INSTANTIATE_TEST_SUITE_P(Cli, SavingCommand, testing::ValuesIn(kSaving), test::CaseName());

TEST_F(BackupsTest, NewImageMakesNoBackup)
{
    // The target does not exist before the copy, so the save replaces nothing and there is nothing
    // to keep.
    const CliRun run = Run({"copy", "@src.sav", "1", "--to", "@new.sav"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(BackupNames().empty());
}

TEST_F(BackupsTest, SaveThatWouldHideEntriesIsRefusedUnlessForced)
{
    // STOP may stand last, since nothing follows it. Copying SRC behind it is what creates the
    // hidden entry: the image would have three blocks, of which a reader sees two.
    const std::string dest = Image("d.sav", {kA, kStop});
    const std::vector<std::uint8_t> before = ReadAll(dest);
    const CliRun refused = Run({"copy", "@src.sav", "1", "--to", "@d.sav"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "tarnwick-cli: Could not save \"" + dest +
                               "\". Entry 2, \"STOP\", ends the image when it is read: the entry "
                               "after it would not be seen the next time the image is loaded. "
                               "Nothing was written; give --force to save anyway.\n");
    EXPECT_EQ(ReadAll(dest), before);
    EXPECT_EQ(Run({"copy", "@src.sav", "1", "--to", "@d.sav", "--dry-run"}).code, 1)
        << "a dry run says the same";

    const CliRun forced = Run({"copy", "@src.sav", "1", "--to", "@d.sav", "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    // The forced save writes all three blocks, SRC included, although a later load will not reach
    // it.
    EXPECT_EQ(ReadAll(dest), ImageOf({kA, kStop, Block(80, 0, "SRC")}));

    // Read back, the image ends at STOP; last in the image, it hides nothing.
    EXPECT_EQ(Lines(Run({"list", "@d.sav"}).out).size(), 2u + 3u);
    // Behind STOP stands the block that is never loaded: a save loses it.
    const CliRun dropping = Run({"delete", "@d.sav", "1"});
    EXPECT_EQ(dropping.code, 1);
    // STOP starts at 4 + 60 = 64 and takes 48 bytes, so the block that was not loaded starts at
    // 112. The refusal has another cause than the first one: here bytes already in the file would
    // be lost, not hidden.
    EXPECT_EQ(dropping.err, "tarnwick-cli: Could not save \"" + dest + "\". \"" + dest +
                                "\" holds blocks that were not loaded: the block after the end "
                                "of its chain, from offset 112. Saving over it loses them. "
                                "Nothing was written; give --force to save anyway.\n");
    const CliRun last = Run({"delete", "@d.sav", "1", "--force"});
    EXPECT_EQ(last.code, 0) << last.err;
    // Deleting A leaves STOP alone. SRC was not among the loaded entries, so the forced save does
    // not write it back.
    EXPECT_EQ(ReadAll(dest), ImageOf({kStop}));
}

TEST_F(BackupsTest, BackupThatCannotBeMadeEndsWithThreeUnlessNoBackupIsGiven)
{
    const std::string dest = Image("d.sav", {kA});
    const std::vector<std::uint8_t> before = ReadAll(dest);
    // A plain file takes the name of a folder on the way to the backups, so that folder cannot be
    // created, whatever rights the user running the test has.
    WriteText(state.file("tarnwick"), "a file where the folder would go");
    // A dry run says so too.
    for (const Strings& args :
         {Strings{"delete", "@d.sav", "1"}, Strings{"delete", "@d.sav", "1", "--dry-run"}})
    {
        const CliRun refused = Run(args);
        // Trouble with the file system ends with 3, unlike the refusal over hidden entries, which
        // ends with 1. The flag offered differs too: --no-backup, not --force.
        EXPECT_EQ(refused.code, 3);
        EXPECT_EQ(refused.err, "tarnwick-cli: Could not keep a backup of \"" + dest +
                                   "\" in the backup folder \"" + BackupFolder() +
                                   "\": a part of the path is not a folder. Nothing was written; "
                                   "give --no-backup to save without one.\n");
        EXPECT_EQ(ReadAll(dest), before);
    }

    const CliRun saved = Run({"delete", "@d.sav", "1", "--no-backup"});
    EXPECT_EQ(saved.code, 0) << saved.err;
    // Deleting the only entry leaves a valid image without blocks, not an empty file.
    EXPECT_EQ(ReadAll(dest), ImageOf({}));
}

TEST_F(BackupsTest, BackupFolderOthersMayWriteEndsWithThreeNamingIt)
{
    // The test depends on POSIX permission bits to open the folder to other users.
    if (kWindows)
        GTEST_SKIP() << kNoModes;
    const std::string dest = Image("d.sav", {kA});
    // The folder is made here, before any save, so that the program meets one whose permissions it
    // did not choose.
    fs::create_directories(BackupFolder());
    fs::permissions(BackupFolder(), fs::perms::all);
    const CliRun refused = Run({"delete", "@d.sav", "1"});
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(refused.err, "tarnwick-cli: Could not keep a backup of \"" + dest +
                               "\" in the backup folder \"" + BackupFolder() +
                               "\": other users may write to the folder. Nothing was written; "
                               "give --no-backup to save without one.\n");
    EXPECT_EQ(ReadAll(dest), ImageOf({kA}));
    EXPECT_TRUE(BackupNames().empty());
}

TEST_F(BackupsTest, FullDiskForTheBackupEndsWithThree)
{
    const std::string dest = Image("d.sav", {kA});
    // Only writes inside the backup folder fail, so the image itself could still be saved. An
    // unchanged image therefore shows that the command stopped because of the backup, not because
    // its own write failed.
    FailingFileSystem full;
    full.failAt = FileStep::Write;
    full.error = ENOSPC;
    full.onlyIn = BackupFolder();
    // With the folder already there, the first thing to fail is writing the backup's bytes.
    fs::create_directories(BackupFolder());
    // Runs in this process so that the command can be handed the failing file system object.
    const CliRun run = RunInProcess({"delete", dest, "1"}, full);
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find(": the disk is full. Nothing was written"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadAll(dest), ImageOf({kA}));
    // The failed attempt must not leave a partly written file that would later be taken for a
    // backup.
    EXPECT_TRUE(BackupNames().empty());
}

TEST_F(BackupsTest, BackupsListsNumberTimeAndEntriesNewestFirst)
{
    // The first delete keeps A and B, the second keeps B alone. The newest is numbered 1, so
    // backup 1 holds B, backup 2 holds A and B, and the image ends up empty.
    Image("d.sav", {kA, kB});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    // A foreign file in the folder must neither be listed nor be removed; both are checked below.
    WriteText(BackupFolder() + "notes.txt", "not a backup");

    const CliRun run = Run({"backups", "@d.sav"});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Each backup's line, then what the save after it changed.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    // The groups are the number, the entry count, the plural ending and the path of the backup.
    // The match results point into the strings of lines, which must stay unchanged while m is
    // read.
    const std::regex line(R"(([12])  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC  (\d) entr(y|ies)  (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
    EXPECT_EQ(m[1], "1");
    EXPECT_EQ(m[2], "1") << "the newest held one entry";
    EXPECT_EQ(ReadAll(m[4]), ImageOf({kB}));
    // The newest backup is compared with the image as it is now: B, then nothing. The older one is
    // compared with the next newer backup: A and B, then B.
    EXPECT_EQ(lines[1], "   Since: removed \"B\"");
    ASSERT_TRUE(std::regex_match(lines[2], m, line)) << lines[2];
    EXPECT_EQ(m[2], "2");
    EXPECT_EQ(lines[3], "   Then: removed \"A\"");
    EXPECT_EQ(ReadText(BackupFolder() + "notes.txt"), "not a backup");

    const CliRun none = Run({"backups", "@src.sav"});
    // Having no backups is a normal answer for a listing, so it ends with 0 and goes to the
    // output; restore ends with 2 in the same situation.
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out,
              "\"" + Path("src.sav") + "\" has no backups in \"" + BackupFolder() + "\".\n");
}

TEST_F(BackupsTest, RestorePutsABackBackAndKeepsTheFileItReplaces)
{
    const std::string dest = Image("d.sav", {kA, kB});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0); // backup: A B
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0); // backup: B

    // Without a number, restore takes backup 1, which holds B at this point.
    const CliRun newest = Run({"restore", "@d.sav"});
    EXPECT_EQ(newest.code, 0) << newest.err;
    EXPECT_EQ(Lines(newest.out).size(), 2u) << newest.out;
    EXPECT_EQ(Lines(newest.out)[1], "The file it replaced is now backup 1.");
    EXPECT_EQ(ReadAll(dest), ImageOf({kB}));
    // The empty image was kept before it was replaced, so it is now backup 1 and the older ones
    // move up by one.
    EXPECT_EQ(Kept().front(), ImageOf({})) << "the restore itself can be undone";

    // After that shift the backups are 1 with nothing, 2 with B and 3 with A and B, so the oldest
    // is 3 although only two deletes were made.
    const CliRun oldest = Run({"restore", "@d.sav", "3"});
    EXPECT_EQ(oldest.code, 0) << oldest.err;
    EXPECT_EQ(ReadAll(dest), ImageOf({kA, kB}));
    // Two deletes and two restores each kept the file they replaced.
    EXPECT_EQ(Kept().size(), 4u);
}

TEST_F(BackupsTest, RestoreOfANamedBackupPutsThatOneBackOrSaysItIsGone)
{
    const std::string dest = Image("d.sav", {kA, kB});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0); // backup: A B
    // The name is taken while this backup is still number 1. The next delete makes it number 2, so
    // a restore that went by position would put B back instead of A and B.
    const std::string listed = BackupNames().at(0);
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0); // a new backup 1: B

    // Here the bare file name is enough; the run further down gives the full path.
    const CliRun named =
        Run({"restore", "@d.sav", "--named", std::filesystem::path(listed).filename().string()});
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(ReadAll(dest), ImageOf({kA, kB}));

    std::filesystem::remove(BackupFolder() + listed);
    // The state is recorded after the removal, so the checks at the end show what the failed
    // restore did and not what the removal did.
    const std::vector<std::uint8_t> before = ReadAll(dest);
    const std::size_t kept = Kept().size();
    const CliRun gone = Run({"restore", "@d.sav", "--named", BackupFolder() + listed});
    // A named backup that has disappeared ends with 1, while a number that does not exist ends
    // with 2.
    EXPECT_EQ(gone.code, 1);
    EXPECT_EQ(gone.err, "tarnwick-cli: Could not restore \"" + BackupFolder() + listed +
                            "\" to \"" + dest +
                            "\": that backup is no longer there. It was removed after it was "
                            "listed, perhaps by a save, which keeps only the 20 newest. Nothing "
                            "was written.\n");
    EXPECT_EQ(ReadAll(dest), before);
    EXPECT_EQ(Kept().size(), kept);
}

TEST_F(BackupsTest, RestoreDryRunNamesTheBackupAndWritesNothing)
{
    const std::string dest = Image("d.sav", {kA});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);

    const CliRun run = Run({"restore", "@d.sav", "--dry-run"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The path is matched as plain text and only the time is left open, since it depends on when
    // the test runs.
    const std::regex would("Would restore backup 1 of \"" + Literally(dest) +
                           "\", from \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\\.\n"
                           "Dry run: nothing was written\\.\n");
    EXPECT_TRUE(std::regex_match(run.out, would)) << run.out;
    EXPECT_EQ(ReadAll(dest), ImageOf({}));
    // The one backup is from the delete. A real restore would have kept the empty image as a
    // second one.
    EXPECT_EQ(Kept().size(), 1u);
    // A dry run checks the number too: with one backup, 2 does not exist.
    EXPECT_EQ(Run({"restore", "@d.sav", "2", "--dry-run"}).code, 2);
}

TEST_F(BackupsTest, RestoreOfANumberThatIsNotThereEndsWithTwoAndSaysWhatIs)
{
    const std::string dest = Image("d.sav", {kA});
    const CliRun none = Run({"restore", "@d.sav"});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err,
              "tarnwick-cli: \"" + dest + "\" has no backups in \"" + BackupFolder() + "\".\n");

    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    // With one backup, 2 lies just past the range and 0 just before it, and -1 must be read as a
    // number rather than as an unknown option.
    for (const char* number : {"2", "0", "-1"})
    {
        const CliRun run = Run({"restore", "@d.sav", number});
        EXPECT_EQ(run.code, 2) << number;
        const std::regex line("tarnwick-cli: \"" + Literally(dest) + "\" has no backup " + number +
                              "; its backups are 1 \\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                              "UTC\\)\\.\n");
        EXPECT_TRUE(std::regex_match(run.err, line)) << run.err;
    }
    EXPECT_EQ(ReadAll(dest), ImageOf({}));
    // A word in place of the number ends with the same code as a number out of range.
    EXPECT_EQ(Run({"restore", "@d.sav", "one"}).code, 2);
}

// An image with backups in "a/", then moved or renamed: where it keeps its
// file name, the backups of its old path are its own while it holds what one
// of them holds, and are named as another file's otherwise.
enum class Moved
{
    ToAnotherFolder,
    WithItsFolder,    // "a/" renamed to "c/"
    AndChangedSince,  // written again where it went
    UnderAnotherName, // backups are looked for by the file's name only
    NeverSaved,       // an image of the same name with no backups anywhere
};

// Where the image ends up, and which of three answers is expected: the old backups are its own,
// they are only named as being elsewhere, or they are not mentioned. The two flags are not both
// true in any case.
struct MovedCase
{
    const char* name;
    Moved how;
    const char* now;     // where the image is then
    bool found;          // the old path's backups are listed as its own
    bool namesOldFolder; // "has no backups" names them as elsewhere
};

// AndChangedSince is given an image of A alone, which neither backup holds. UnderAnotherName still
// has the bytes of a backup, but its changed file name keeps the backups from being found.
const MovedCase kMoved[] = {
    {"ToAnotherFolder", Moved::ToAnotherFolder, "b/d.sav", true, false},
    {"WithItsFolder", Moved::WithItsFolder, "c/d.sav", true, false},
    {"AndChangedSince", Moved::AndChangedSince, "b/d.sav", false, true},
    {"UnderAnotherName", Moved::UnderAnotherName, "a/e.sav", false, false},
    {"NeverSaved", Moved::NeverSaved, "b/d.sav", false, false},
};

class MovedImage : public BackupsTest, public testing::WithParamInterface<MovedCase>
{
};

TEST_P(MovedImage, BackupsAndRestoreFindTheBackupsOfItsOldPathOrSayWhereTheyAre)
{
    const MovedCase& c = GetParam();
    fs::create_directories(Path("a"));
    fs::create_directories(Path("b"));
    std::string oldFolder;
    if (c.how == Moved::NeverSaved)
        Image("b/d.sav", {kB});
    else
    {
        Image("a/d.sav", {kA, kB});
        // The image goes from A and B to B, and the first backup holds A and B.
        ASSERT_EQ(Run({"delete", "@a/d.sav", "1"}).code, 0); // backup: A B, image: B
        // The restore puts back bytes a backup holds; the backup it keeps is of B.
        ASSERT_EQ(Run({"restore", "@a/d.sav"}).code, 0);
        // The restore put A and B back and kept B. The image now equals the older backup, which is
        // how its old backups can be recognised, and the newer backup differs from it, so a later
        // restore visibly changes the file.
        ASSERT_EQ(BackupNames().size(), 2u);
        // Backup names include a subfolder, which is the part wanted here. The separator is added
        // because the messages show folders with one at the end, and it is cast because it is a
        // wide character on Windows.
        oldFolder = (fs::path(BackupFolder()) / fs::path(BackupNames()[0]).parent_path()).string() +
                    static_cast<char>(fs::path::preferred_separator);
        if (c.how == Moved::WithItsFolder)
            fs::rename(Path("a"), Path("c"));
        else
            fs::rename(Path("a/d.sav"), Path(c.now));
        // Written only after the move, so the old path's backups stay as they were and only the
        // image's content differs.
        if (c.how == Moved::AndChangedSince)
            Image(c.now, {kA});
    }
    const std::string image = Path(c.now);
    const std::vector<std::uint8_t> before = ReadAll(image);
    // The same sentence is expected from both commands: as it stands from the listing, and behind
    // the program's name from restore.
    const std::string none =
        "\"" + image + "\" has no backups in \"" + BackupFolder() + "\"" +
        (c.namesOldFolder ? "; backups of a file of the same name elsewhere: \"" + oldFolder + "\""
                          : "") +
        ".\n";

    // The listing has to run first, because a successful restore keeps a backup of its own and
    // would change what is listed.
    const CliRun listed = Run({"backups", "@" + std::string(c.now)});
    EXPECT_EQ(listed.code, 0) << listed.err;
    const CliRun restored = Run({"restore", "@" + std::string(c.now)});
    if (c.found)
    {
        EXPECT_TRUE(listed.out.starts_with("1  ")) << listed.out;
        EXPECT_NE(listed.out.find(oldFolder), std::string::npos) << listed.out;
        EXPECT_EQ(restored.code, 0) << restored.err;
        // Restore took the newest backup, which holds B, over the A and B that the moved image
        // held.
        EXPECT_EQ(ReadAll(image), ImageOf({kB}));
    }
    else
    {
        EXPECT_EQ(listed.out, none);
        EXPECT_EQ(restored.code, 2);
        EXPECT_EQ(restored.err, "tarnwick-cli: " + none);
        EXPECT_EQ(ReadAll(image), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, MovedImage, testing::ValuesIn(kMoved), test::CaseName());

TEST_F(BackupsTest, RestoreThatCannotKeepTheCurrentFileEndsWithThreeUnlessNoBackupIsGiven)
{
    const std::string dest = Image("d.sav", {kA});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    FailingFileSystem locked;
    // Only creating files in the backup folder fails. The backup already there can still be read,
    // which the restore with --no-backup relies on.
    locked.failAt = FileStep::Create;
    locked.error = EACCES;
    locked.onlyIn = BackupFolder();
    const CliRun refused = RunInProcess({"restore", dest}, locked);
    EXPECT_EQ(refused.code, 3);
    EXPECT_NE(refused.err.find("give --no-backup to restore without one."), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadAll(dest), ImageOf({}));

    const CliRun restored = RunInProcess({"restore", dest, "--no-backup"}, locked);
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(ReadAll(dest), ImageOf({kA}));
    // A restore that keeps the replaced file prints a second line giving its backup number; that
    // line must be missing here.
    EXPECT_EQ(Lines(restored.out).size(), 1u) << "no backup was made";
}

// A write over what it would lose is refused with 1 and writes nothing;
// --force writes it, the replaced file kept as a backup.
struct LosingCase
{
    const char* name;
    std::function<std::vector<std::uint8_t>()> dest;
    Strings args;
    const char* says; // after `Could not save "<d.sav>". `
};

std::vector<std::uint8_t> StubWithABlockBehind()
{
    std::vector<std::uint8_t> image = ImageOf({kA, Block(48, 0, "Stub")});
    const std::vector<std::uint8_t> behind = BlockBytes(Block(60, 1, "Behind"));
    // The stub ends at 4 + 60 + 48 = 112. The 60 bytes copied there overwrite filler within the
    // image and do not lengthen it, so the extra block is the only thing wrong with the file.
    std::copy(behind.begin(), behind.end(), image.begin() + 4 + 60 + 48);
    return image;
}

std::vector<std::uint8_t> BodyCutShort()
{
    std::vector<std::uint8_t> image = ImageOf({kA, Block(100, 0, "Cut")});
    // Cut begins at 64 and claims 100 bytes: 48 of header and 52 of body. Only 10 bytes of the
    // body are left, so the file ends at 122 with 42 missing. Once A is moved down, Cut is entry
    // 1, as the expected message says.
    image.resize(4 + 60 + 48 + 10);
    return image;
}

const LosingCase kLosing[] = {
    {"CopyOntoText",
     [] {
         return std::vector<std::uint8_t>{'n', 'o', 't', 'e', 's'};
     },
     {"copy", "@src.sav", "1", "--to", "@d.sav"},
     "@d is not a Marlix save image: it does not begin with D7 31 A7 57."},
    {"ImportIntoAnEmptyFile",
     [] { return std::vector<std::uint8_t>{}; },
     {"import", "@d.sav", "@in.blk"},
     "@d is not a Marlix save image: it is empty."},
    {"DeleteOfTheStub",
     StubWithABlockBehind,
     {"delete", "@d.sav", "Stub"},
     "@d holds blocks that were not loaded: the block after the end of its chain, from offset "
     "112. Saving over it loses them."},
    {"MoveInALongImage",
     []
     {
         std::vector<std::uint8_t> image = ImageOf({kA, kB});
         // The image already fills its 65536 bytes, so just the 5000 added bytes have the value
         // 0x5A and lie past the end.
         image.resize(kImageSize + 5000, 0x5A);
         return image;
     },
     {"move", "@d.sav", "1", "--down"},
     "@d holds bytes that were not loaded: the 5000 bytes past offset 65536. Saving over it "
     "loses them."},
    {"CopyIntoAnImageOneBytePast",
     []
     {
         std::vector<std::uint8_t> image = ImageOf({kA});
         // The added byte is zero, yet it counts as a loss: past the end of the image, any byte
         // does, while inside it only filler that is not zero is reported.
         image.push_back(0);
         return image;
     },
     {"copy", "@src.sav", "1", "--to", "@d.sav"},
     "@d holds bytes that were not loaded: the 1 byte past offset 65536. Saving over it loses "
     "them."},
    {"DeleteOverAFillerByte",
     []
     {
         std::vector<std::uint8_t> image = ImageOf({kA, kB});
         // This is the last byte of the image, at offset 65535, which checks that the search for
         // stray bytes goes right up to the end.
         image[kImageSize - 1] = 0xFF;
         return image;
     },
     {"delete", "@d.sav", "1"},
     "@d holds bytes that were not loaded: 1 byte after the end of its chain that is not zero, "
     "at offset 65535. Saving over it loses them."},
    {"DeleteBeforeAStubWithALongTail",
     []
     {
         std::vector<std::uint8_t> image = StubWithABlockBehind();
         // Adds one byte past the end to the block behind the stub, so that one message has to
         // name both losses.
         image.resize(kImageSize + 1, 1);
         return image;
     },
     {"delete", "@d.sav", "1"},
     "@d holds bytes that were not loaded: the block after the end of its chain, from offset "
     "112 and the 1 byte past offset 65536. Saving over it loses them."},
    {"MoveInACutImage",
     BodyCutShort,
     {"move", "@d.sav", "1", "--down"},
     "Entry 1, \"Cut\", was cut short in the file it was read from: saving writes the bytes "
     "missing from its body as zeros."},
};

class LosingWrite : public BackupsTest, public testing::WithParamInterface<LosingCase>
{
};

TEST_P(LosingWrite, IsRefusedUnlessForced)
{
    const LosingCase& c = GetParam();
    const std::string dest = File("d.sav", c.dest());
    const std::vector<std::uint8_t> before = ReadAll(dest);
    std::string says = c.says;
    // The reason for the cut image names no file, so a missing "@d" is not an error. Only the
    // first one is replaced.
    if (const std::size_t at = says.find("@d"); at != std::string::npos)
        says.replace(at, 2, "\"" + dest + "\"");

    // Both refused runs come before the forced one, while the file still holds what would be lost.
    for (const bool dryRun : {false, true})
    {
        Strings args = c.args;
        if (dryRun)
            args.push_back("--dry-run");
        const CliRun refused = Run(args);
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err, "tarnwick-cli: Could not save \"" + dest + "\". " + says +
                                   " Nothing was written; give --force to save anyway.\n");
        EXPECT_EQ(ReadAll(dest), before);
    }
    Strings forced = c.args;
    forced.push_back("--force");
    const CliRun run = Run(forced);
    EXPECT_EQ(run.code, 0) << run.err;
    // Shows that --force really saved, so that the backup checked next is not just a copy of an
    // untouched file.
    EXPECT_NE(ReadAll(dest), before);
    // The backup must hold the file byte for byte, including the parts that were not loaded. As it
    // is the only one, the two refused runs kept nothing.
    EXPECT_EQ(Kept(), Images{before});
}

INSTANTIATE_TEST_SUITE_P(Cli, LosingWrite, testing::ValuesIn(kLosing), test::CaseName());

TEST_F(BackupsTest, ReadOnlyImageIsRefusedWithThree)
{
    const std::string dest = Image("d.sav", {kA, kB});
    const std::vector<std::uint8_t> before = ReadAll(dest);
    // Asserted, because with the file still writable the delete would succeed and the checks below
    // would fail for a misleading reason.
    ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
    const CliRun run = Run({"delete", "@d.sav", "1"});
    EXPECT_EQ(run.code, 3);
    // No flag is offered here, unlike in the refusals that --force or --no-backup lifts.
    EXPECT_EQ(run.err, "tarnwick-cli: Could not save \"" + dest +
                           "\": the file is read-only. Nothing was changed.\n");
    EXPECT_EQ(ReadAll(dest), before);
    EXPECT_TRUE(BackupNames().empty());
}

// A backup cut short is marked in the list and restored only with --force.
TEST_F(BackupsTest, BackupThatIsNotAWholeImageIsMarkedAndRestoredOnlyWhenForced)
{
    const std::string dest = Image("d.sav", {kA});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    const std::string backup = BackupFolder() + BackupNames().front();
    std::vector<std::uint8_t> cut = ReadAll(backup);
    // A takes up the bytes from 4 to 64, so it survives the cut. That is why the listing can still
    // count one entry in a backup that is not a whole image.
    cut.resize(1000);
    WriteAll(backup, cut);

    const CliRun listed = Run({"backups", "@d.sav"});
    EXPECT_EQ(listed.code, 0);
    // Cut short since it was kept, which the listing also says where files
    // keep the record of what they held (not on Windows).
    std::string record;
    // Zero means the record was read. Not every file system can store one, so the expected line is
    // chosen by what this backup really has.
    const bool recorded = RealFileSystem().ReadFolderNote(backup, record) == 0;
    EXPECT_NE(listed.out.find(recorded ? "  1 entry, not a whole image, changed since it was kept  "
                                       : "  1 entry, not a whole image  "),
              std::string::npos)
        << listed.out;

    const CliRun refused = Run({"restore", "@d.sav"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "tarnwick-cli: Backup 1, \"" + backup +
                               "\", is not a whole image: it is 1000 bytes long, not 65536. "
                               "Nothing was written; give --force to restore it anyway.\n");
    EXPECT_EQ(ReadAll(dest), ImageOf({}));

    const CliRun forced = Run({"restore", "@d.sav", "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    // The forced restore puts back the 1000 bytes as they are, without filling them up to the size
    // of an image.
    EXPECT_EQ(ReadAll(dest), cut);
}

TEST_F(BackupsTest, RestoreOverAnImageWithBytesPastItsEndOnlyWhenForced)
{
    const std::string dest = Image("d.sav", {kA});
    ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    std::vector<std::uint8_t> longer = ReadAll(dest);
    // The three bytes lie past offset 65536, where loading does not reach, so replacing the file
    // would lose them although its entries are intact.
    longer.resize(kImageSize + 3, 0x33);
    WriteAll(dest, longer);

    const CliRun refused = Run({"restore", "@d.sav"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "tarnwick-cli: Could not restore \"" + dest + "\". \"" + dest +
                               "\" holds bytes that were not loaded: the 3 bytes past offset "
                               "65536. Saving over it loses them. Nothing was written; give "
                               "--force to restore anyway.\n");
    EXPECT_EQ(ReadAll(dest), longer);

    const CliRun forced = Run({"restore", "@d.sav", "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(ReadAll(dest), ImageOf({kA}));
}

// export writes a new file; what it would replace, or could not write
// so that import takes it back, is refused with 1.
struct ExportCase
{
    const char* name;
    Strings args;
    const char* says; // after "tarnwick-cli: "
};

// OverItsOwnImage already gives --force and is still refused. The entry without a body is refused
// because its file could not be imported again, although its target does not exist yet.
const ExportCase kExports[] = {
    {"OverAFile",
     {"export", "@src.sav", "1", "@in.blk"},
     "Could not export to @in.blk: a file of that name exists. Nothing was written; give --force "
     "to replace it, keeping it as a backup."},
    {"OverASaveImage",
     {"export", "@src.sav", "1", "@stub.sav"},
     "Could not export: @stub.sav is a Marlix save image: a block file written over it loses the "
     "1 entry it holds. Nothing was written; give --force to replace it, keeping it as a backup."},
    {"OverItsOwnImage",
     {"export", "@src.sav", "1", "@src.sav", "--force"},
     "Could not export to @src.sav: it is the image the entry is read from. Nothing was "
     "written."},
    {"EntryWithoutABody",
     {"export", "@stub.sav", "1", "@new.blk"},
     "Could not export line 1 \"Stub\" of @stub.sav to @new.blk: import would not take it "
     "back, since as a block file its header gives a size of 48 bytes, too small for a block "
     "with a body, and an image's chain of blocks would end at it. Nothing was written."},
};

class ExportRefusal : public BackupsTest, public testing::WithParamInterface<ExportCase>
{
};

TEST_P(ExportRefusal, EndsWithOneAndWritesNothing)
{
    // Has to be written before the snapshot, which would otherwise differ from the later one
    // because of the test itself.
    Image("stub.sav", {Block(48, 0, "Stub")});
    const auto before = Snapshot();
    std::string says = GetParam().says;
    // A name ends at a space or a colon, so "@in.blk:" and "@stub.sav is" are both cut correctly.
    // The search starts from the front each time and ends only because the paths put in hold no
    // "@".
    for (std::size_t at = says.find('@'); at != std::string::npos; at = says.find('@'))
    {
        const std::size_t end = says.find_first_of(" :", at);
        const std::string name = says.substr(at + 1, end - at - 1);
        says.replace(at, end - at, "\"" + Path(name) + "\"");
    }
    const CliRun run = Run(GetParam().args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "tarnwick-cli: " + says + "\n");
    // Comparing snapshots also catches a new file left behind, such as new.blk, and not only
    // changes to files that were there.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(BackupNames().empty());
}

INSTANTIATE_TEST_SUITE_P(Cli, ExportRefusal, testing::ValuesIn(kExports), test::CaseName());

// What no flag lifts is said first: a read-only file is refused as such, not
// as a file that --force would replace.
TEST_F(BackupsTest, ExportOverAReadOnlyFileIsRefusedAsOne)
{
    const std::string out = Path("in.blk");
    const std::vector<std::uint8_t> before = ReadAll(out);
    std::filesystem::permissions(out, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
    // Without --force, the existing file alone would be a reason to refuse with 1. Both runs must
    // end with 3, so the check for a read-only file has to come before that one.
    for (const bool force : {false, true})
    {
        Strings args = {"export", "@src.sav", "1", "@in.blk"};
        if (force)
            args.push_back("--force");
        const CliRun run = Run(args);
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.err, "tarnwick-cli: Could not save \"" + out +
                               "\": the file is read-only. Nothing was changed.\n");
        EXPECT_EQ(ReadAll(out), before);
    }
    EXPECT_TRUE(BackupNames().empty());
}

TEST_F(BackupsTest, ExportWithForceReplacesASaveImageKeepingIt)
{
    const std::string image = Image("other.sav", {kA, kB});
    const std::vector<std::uint8_t> before = ReadAll(image);
    const CliRun run = Run({"export", "@src.sav", "1", "@other.sav", "--force"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Kept(), Images{before});
    // The result is the 80 bytes of the block alone, so the former image is now a block file and
    // its two entries exist only in the backup.
    EXPECT_EQ(ReadAll(image), BlockBytes(Block(80, 0, "SRC")));
}

TEST_F(BackupsTest, ExportWithForceKeepsTheFileItReplacesAndImportTakesItBack)
{
    const std::vector<std::uint8_t> before = ReadAll(Path("in.blk"));
    const CliRun run = Run({"export", "@src.sav", "1", "@in.blk", "--force"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Kept(), Images{before});
    EXPECT_EQ(ReadAll(Path("in.blk")), BlockBytes(Block(80, 0, "SRC")));
    // The target does not exist, so the import creates an image whose only entry is the block just
    // exported.
    ASSERT_EQ(Run({"import", "@new.sav", "@in.blk"}).code, 0);
    // Comparing the entry as read back shows that nothing was lost on the way from image to block
    // file to image.
    EXPECT_EQ(ReadPane(Path("new.sav"))[0], Block(80, 0, "SRC"));
}

} // namespace
} // namespace tarnwick::test::cli
