/*
 * Runs the window's browse, load, save and edit commands against in-memory controls and checks
 * what they leave behind. The fixture owns fake boxes, a scripted message box and file dialog, and
 * two temp folders; Controls() binds them to a file system, which some tests swap for one that
 * fails or changes a file midway. A test sets the path boxes or the slot table, queues the
 * answers, runs the command, then compares the questions shown with the images, backups and
 * settings on disk. Case tables drive the save, discard and path tests, and the helpers for paths
 * are tested without the controls.
 */
#include "window/file_commands.h"

#include "display/listing.h"
#include "display/messages.h"
#include "image/save_image.h"
#include "io/read_file.h"
#include "settings/settings.h"
#include "support/doubles.h"
#include "support/env_guard.h"
#include "support/failing_file_system.h"
#include "support/platform.h"
#include "support/step_file_system.h"
#include "support/temp_dir.h"
#include "window/backup_listing.h"
#include "window/entry_commands.h"
#include "window/sample_images.h"

#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarnwick::test
{
namespace
{

using tarnwick::test::PrintTo;

// Keeps the path in a public string, so a test can set it before a command or read it afterwards
// without going through the PathBox interface.
class FakePathBox : public PathBox
{
  public:
    std::string text;
    std::string Text() const override { return text; }
    void SetText(std::string_view t) override { text = t; }
};

// The commands wired to in-memory controls, with the settings in a temp folder.
class FileCommandsTest : public ::testing::Test
{
  protected:
    // Builds the bundle that the commands work on. The unsaved mark lives in the returned object,
    // not in the fixture, so a test keeps one bundle for all its steps. A test that changes
    // settings or backups does so before this call.
    FileControls Controls(FileSystem& fs = RealFileSystem())
    {
        return {table,    tSource, tDest,    slist1, slist2, ldeststats,
                messages, dialog,  settings, fs,     backups};
    }
    // Reads through the real file system even when the commands were given a failing one, so an
    // injected fault cannot spoil the check. A key that was not stored comes back as an empty
    // string.
    std::string Setting(const char* section, const char* key) const
    {
        return ReadSetting(settings, section, key, RealFileSystem());
    }

    // An image to save over.
    const std::vector<std::uint8_t> oldImage = BuildImage(PaneOf({MakeBlock("OLD", 0, 10)}));

    // Members are initialised in the order they are declared, so dir has to stand before settings,
    // and state before backups, because their paths are made from these folders.
    TempDir dir;
    std::string settings = dir.file("config/MRLXTOOL.ini");
    // Backups get a folder of their own, apart from the images. A fault can then be limited to one
    // of the two, and dir.entries() can show that a save left nothing beside the image.
    TempDir state;
    // The slash at the end matters: tests add a backup's file name straight to this text to get
    // its path.
    std::string backups = state.file("backups/");
    SlotTable table;
    FakePathBox tSource, tDest;
    FakeListBox slist1, slist2;
    FakeLabel ldeststats;
    ScriptedMessageBox messages;
    ScriptedFileDialog dialog;
};

// Follows a first use through three clicks. With an empty path box Load turns into a browse, which
// fills the box and stores the path and its folder; the second Load finds a path and reads it; the
// Browse after that starts from the stored folder.
TEST_F(FileCommandsTest, FirstLoadBrowsesStoresTheChoiceAndLoadsOnTheNextClick)
{
    const std::string src = dir.file("games/one.sav");
    std::filesystem::create_directories(dir.file("games"));
    WriteImage(src, {MakeBlock("ALPHA", 0, 10)});
    FileControls c = Controls();

    // One choice is queued for the whole test. The second Load must not open the dialog, and the
    // last Browse finds the queue used up, which counts as a cancel but still records the request.
    dialog.choices = {src};
    Load(c, Pane::Source);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].filter, "SRAM Saves (*.sav)|*.sav|All Files (*.*)|*.*");
    EXPECT_EQ(dialog.requests[0].title, "Select your Marlix SRAM File");
    EXPECT_EQ(dialog.requests[0].initialDir, "") << "the dialog's own start folder";
    EXPECT_EQ(dialog.requests[0].fileName, "");
    EXPECT_EQ(tSource.text, src);
    EXPECT_EQ(Setting("initdirs", "sram8.1"), dir.file("games/"));
    EXPECT_EQ(Setting("sram8", "src"), src);
    EXPECT_TRUE(slist1.lines.empty()) << "nothing is loaded in the browsing click";

    Load(c, Pane::Source);
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(slist1.lines, std::vector<std::string>{"ALPHA"});
    EXPECT_TRUE(messages.shown.empty());

    Browse(c, Pane::Source);
    EXPECT_EQ(dialog.requests[1].initialDir, dir.file("games/"))
        << "the next browse opens where the last choice was";
}

// The path names a file that was never made, which looks to Load the same as one deleted since.
// Load falls back to browsing, and as no choice is queued the dialog is cancelled.
TEST_F(FileCommandsTest, LoadOfAFileDeletedSinceItWasChosenBrowses)
{
    tDest.text = dir.file("gone.sav");
    FileControls c = Controls();
    Load(c, Pane::Destination);
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(tDest.text, dir.file("gone.sav")) << "cancelled: the box keeps its path";
    EXPECT_EQ(ldeststats.caption, "");
}

// Says of every whole read that the file is too large for one, as the real
// file system says of a file past its limit, and counts the reads a part at
// a time that a Load then takes.
class TooLargeToReadWhole : public ForwardingFileSystem
{
  public:
    TooLargeToReadWhole() : ForwardingFileSystem(RealFileSystem()) {}

    // The real read runs first, then its result is overwritten with EFBIG and no bytes if the
    // caller asked for the whole file. A read of just a part keeps its result, so code that looks
    // at the start of a file still works.
    FileBytes ReadFile(const std::string& path, std::size_t limit, bool whole) override
    {
        FileBytes read = inner_.ReadFile(path, limit, whole);
        if (whole)
        {
            read.error = EFBIG;
            read.bytes.clear();
        }
        return read;
    }

    // Counts the opening and passes it on, so the streamed read gets the file's real content.
    OpenedFile OpenToRead(const std::string& path) override
    {
        ++streamed;
        return inner_.OpenToRead(path);
    }

    int streamed = 0;
};

// The image itself is small; the file system just claims otherwise. The count of 1 shows that the
// fallback opened the file through the file system in the bundle, since going straight to the real
// one would load the same list but leave the count at 0.
TEST_F(FileCommandsTest, LoadOfAFileTooLargeToReadWholeReadsItThroughTheSameFileSystem)
{
    const std::string path = dir.file("huge.sav");
    WriteImage(path, {MakeBlock("ALPHA", 0, 10)});
    tSource.text = path;
    TooLargeToReadWhole fs;
    FileControls c = Controls(fs);

    Load(c, Pane::Source);
    EXPECT_EQ(slist1.lines, std::vector<std::string>{"ALPHA"});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(fs.streamed, 1);
}

// Both panes start with a path and no choice is queued, so both dialogs are cancelled. That the
// settings file does not exist afterwards shows that nothing was stored, not even the old paths.
TEST_F(FileCommandsTest, CancelledBrowseChangesNothingInEitherPane)
{
    tSource.text = "/old/source.sav";
    tDest.text = "/old/dest.sav";
    FileControls c = Controls();
    Browse(c, Pane::Source);
    Browse(c, Pane::Destination);
    EXPECT_EQ(dialog.requests.size(), 2u);
    EXPECT_EQ(tSource.text, "/old/source.sav");
    EXPECT_EQ(tDest.text, "/old/dest.sav");
    EXPECT_FALSE(std::filesystem::exists(settings));
}

// A source has to exist to be read, while a destination may be a file that the next Save creates.
// The refusal is silent: the box stays empty, no settings file is made and no message appears.
TEST_F(FileCommandsTest, SourceBrowseRefusesAMissingFileTheDestinationTakesIt)
{
    const std::string missing = dir.file("new.sav");
    FileControls c = Controls();
    // The same missing path is queued twice, one for each Browse, so that the pane is the one
    // thing that differs.
    dialog.choices = {missing, missing};
    Browse(c, Pane::Source);
    EXPECT_EQ(tSource.text, "");
    EXPECT_FALSE(std::filesystem::exists(settings));
    EXPECT_TRUE(messages.shown.empty());

    Browse(c, Pane::Destination);
    EXPECT_EQ(tDest.text, missing);
    EXPECT_EQ(Setting("sram8", "dest"), missing);
    // The folder is stored with its separator at the end, which has to be added here because the
    // temp folder's own path comes without it.
    EXPECT_EQ(Setting("initdirs", "sram8.2"), TextOf(dir.path()) + kPathSeparator);
    EXPECT_EQ(Setting("sram8", "src"), "") << "the other pane's keys stay untouched";
    EXPECT_EQ(Setting("initdirs", "sram8.1"), "");

    // The pane was never filled, so this writes an image without entries to the new file.
    Save(c);
    EXPECT_TRUE(messages.shown.empty()) << "no question for a file that is not there";
    EXPECT_EQ(ReadAll(missing), BuildImage(table.pane(Pane::Destination)));
}

// One click runs the whole chain: the empty box opens the dialog, the chosen file exists and so
// brings up the question, and Yes writes it. The list did not come from that file, so the question
// gives both counts, here 1 entry there (OLD) and 1 shown (KEEP).
TEST_F(FileCommandsTest, SaveWithAnEmptyDestinationBrowsesAsksAndWritesInOneClick)
{
    const std::string dest = dir.file("dest.sav");
    WriteAll(dest, oldImage);
    table.slot(Pane::Destination, 0) = MakeBlock("KEEP", 1, 20);
    FileControls c = Controls();
    dialog.choices = {dest};
    messages.answers = {Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "\"" + dest + "\" holds 1 entry. Replace it with the 1 entry shown?");
    EXPECT_EQ(ReadAll(dest), BuildImage(table.pane(Pane::Destination)));
    EXPECT_EQ(Setting("sram8", "dest"), dest);
}

// Failures the file system reports while saving over an existing image; the
// tests run as root, so the seam stands in for a folder that is not writable.
struct SaveFaultCase
{
    // Used as the last part of the test's name. The step says which file operation fails, the
    // error is the errno value it fails with, and the reason is the wording the user must then
    // see.
    const char* name;
    FileStep step;
    int error;
    const char* reason;
};

// Each row pairs an errno value with its text, for example ENOSPC during a write with "the disk is
// full". The steps differ so that a save is broken off at its creation, its write and its flush.
const SaveFaultCase kSaveFaults[] = {
    {"DiskFull", FileStep::Write, ENOSPC, "the disk is full"},
    {"FolderNotWritable", FileStep::Create, EACCES, "permission denied"},
    {"ReadOnlyDisk", FileStep::Create, EROFS, "the disk is read-only"},
    {"DeviceError", FileStep::Flush, EIO, "the device reported an input/output error"},
};

class SaveFaultTest : public FileCommandsTest, public ::testing::WithParamInterface<SaveFaultCase>
{
};

// The first message is the overwrite question, answered Yes, and the second is the failure. The
// old image must survive byte for byte, and the folder must hold nothing but dest.sav, so a save
// that breaks off may not leave a partly written file behind.
TEST_P(SaveFaultTest, KeepsTheOldFileAndSaysWhy)
{
    const SaveFaultCase& f = GetParam();
    const std::string dest = dir.file("dest.sav");
    WriteAll(dest, oldImage);
    tDest.text = dest;
    FailingFileSystem failing;
    failing.failAt = f.step;
    failing.error = f.error;
    // Limits the fault to the image's folder. Without this the backup would fail first and bring
    // up its own question instead of the error tested here.
    failing.onlyIn = dir.path().string() + "/"; // the backup is made
    FileControls c = Controls(failing);
    messages.answers = {Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text,
              "Could not save \"" + dest + "\": " + f.reason + ". Nothing was changed.");
    EXPECT_EQ(ReadAll(dest), oldImage);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"dest.sav"});
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultTest, ::testing::ValuesIn(kSaveFaults), CaseName());

// Four saves in a row. The first creates the file and keeps nothing; the second replaces the image
// with ONE and keeps it; the third replaces the image with ONE and TWO and keeps that; the fourth
// replaces the same bytes again, finds them kept already and adds nothing. That makes 2 backups
// after 3 overwrites.
TEST_F(FileCommandsTest, EveryReplacingSaveKeepsTheReplacedImageOnce)
{
    const std::string dest = dir.file("dest.sav");
    tDest.text = dest;
    table.slot(Pane::Destination, 0) = MakeBlock("ONE", 0, 10);
    FileControls c = Controls();
    Save(c);
    EXPECT_TRUE(BackupFilesIn(backups).empty()) << "a new file replaces nothing";
    // Taken before the second save, as this is what the first backup must hold.
    const std::vector<std::uint8_t> first = ReadAll(dest);

    table.slot(Pane::Destination, 1) = MakeBlock("TWO", 1, 20);
    // Three answers for the three saves that find a file in place. The first save asked nothing.
    messages.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    Save(c);
    ASSERT_EQ(BackupFilesIn(backups).size(), 1u);
    EXPECT_EQ(ReadAll(backups + BackupFilesIn(backups)[0]), first);
    // A backup's name begins with the name of the file it replaces and a dot, which tells apart
    // the backups of different images in one folder.
    EXPECT_TRUE(BackupFilesIn(backups)[0].starts_with("dest.sav.")) << BackupFilesIn(backups)[0];

    Save(c);
    Save(c);
    EXPECT_EQ(BackupFilesIn(backups).size(), 2u) << "the same file is not kept twice";
    EXPECT_EQ(messages.shown.size(), 3u) << "only the overwrite questions";
    EXPECT_EQ(ReadAll(dest), BuildImage(table.pane(Pane::Destination)));
}

// A backup that cannot be made: the seam stands in for what root is not
// refused, a real file stands where the folder should be.
struct BackupFaultCase
{
    const char* name;
    FileStep step; // None: the folder's place is taken by a file
    int error;
    const char* reason;
};

// In the first two rows the error is injected. In the last row nothing is injected: the reason
// comes from the file system itself when it meets a file in the middle of the path.
const BackupFaultCase kBackupFaults[] = {
    {"DiskFull", FileStep::Write, ENOSPC, "the disk is full"},
    {"NotWritable", FileStep::Create, EACCES, "permission denied"},
    {"FolderIsAFile", FileStep::None, 0, "a part of the path is not a folder"},
};

class BackupFaultTest : public FileCommandsTest,
                        public ::testing::WithParamInterface<BackupFaultCase>
{
};

// A save whose backup fails needs two answers: one to the overwrite question, one to going on
// without a backup. The first round answers Yes and No and must leave the image alone; the second
// answers Yes twice and must write it. Two messages a round make 4, so a fifth would mean that the
// save itself complained.
TEST_P(BackupFaultTest, AsksAndSavesWithoutABackupOnlyOnYes)
{
    const BackupFaultCase& f = GetParam();
    const std::string dest = dir.file("dest.sav");
    WriteAll(dest, oldImage);
    tDest.text = dest;
    table.slot(Pane::Destination, 0) = MakeBlock("NEW", 0, 10);
    FailingFileSystem failing;
    failing.failAt = f.step;
    failing.error = f.error;
    // Faults hit the backup folder alone, so the write of the image can succeed once the user
    // agrees to do without a backup.
    failing.onlyIn = backups;
    // The path is set again without its slash, because a plain file cannot be written under a name
    // that ends in one. It has to happen before Controls() is called, and the expected message
    // below then names the same text.
    if (f.step == FileStep::None)
    {
        backups = state.file("backups");
        WriteText(backups, "in the way");
    }
    FileControls c = Controls(failing);

    messages.answers = {Answer::Yes, Answer::No};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "Could not keep a backup of \"" + dest +
                                          "\" in the backup folder \"" + backups +
                                          "\": " + f.reason + ". Save without a backup?");
    EXPECT_EQ(messages.shown[1].buttons, Buttons::YesNo);
    EXPECT_EQ(messages.shown[1].preset, Answer::No);
    EXPECT_EQ(ReadAll(dest), oldImage) << "No changes nothing";

    messages.answers = {Answer::Yes, Answer::Yes};
    Save(c);
    EXPECT_EQ(messages.shown.size(), 4u) << "the save itself succeeds quietly";
    EXPECT_EQ(ReadAll(dest), BuildImage(table.pane(Pane::Destination)));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"dest.sav"});
    // In the case left out, a plain file stands at the backup path, so there is no folder to list.
    if (f.step != FileStep::None)
    {
        EXPECT_TRUE(BackupFilesIn(backups).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BackupFaultTest, ::testing::ValuesIn(kBackupFaults), CaseName());

// Checks the order of the questions. No to the first ends the save, so one message is shown; Yes
// leads on to the overwrite question, which makes 3 in all. That second question counts all 4
// entries shown, though the image would read back just the first 2.
TEST_F(FileCommandsTest, SaveThatHidesEntriesAsksFirst)
{
    const std::string dest = dir.file("dest.sav");
    WriteAll(dest, oldImage);
    tDest.text = dest;
    // A save state of 48 bytes ends the chain: the two after it are lost.
    table.pane(Pane::Destination) = PaneOf({MakeBlock("ONE", 0, 10), MakeBlock("STOP", 0, 0),
                                            MakeBlock("TWO", 1, 10), MakeBlock("THREE", 2, 0)});
    FileControls c = Controls();

    messages.answers = {Answer::No};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u) << "asked before the overwrite question";
    EXPECT_EQ(messages.shown[0].text,
              "Entry 2, \"STOP\", ends the image when it is read: the 2 entries after it would "
              "not be seen the next time the image is loaded. Save anyway?");
    EXPECT_EQ(messages.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(ReadAll(dest), oldImage);

    // The first Yes accepts the loss of TWO and THREE when the image is read again, the second the
    // overwriting of the old file.
    messages.answers = {Answer::Yes, Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text,
              "\"" + dest + "\" holds 1 entry. Replace it with the 4 entries shown?");
    EXPECT_EQ(ReadAll(dest), BuildImage(table.pane(Pane::Destination)));
}

// The singular form of the question: one entry is hidden, so it says "the entry after it" and
// gives no number. The destination does not exist yet, so this question appears even when there is
// nothing to overwrite.
TEST_F(FileCommandsTest, HiddenEntriesQuestionNamesOneEntryAndShowsTheTitleAsListed)
{
    tDest.text = dir.file("dest.sav");
    // The title holds é as the single byte E9, while the message must show it as the Unicode
    // character, the way the list does.
    SlotRecord shortSram = MakeBlock("Caf\xe9", 1, 0);
    // Overrides the size that MakeBlock set, which turns this entry into one that ends the chain
    // when the image is read.
    shortSram.header.size = 30;
    table.pane(Pane::Destination) = PaneOf({shortSram, MakeBlock("AFTER", 0, 10)});
    FileControls c = Controls();
    // No answer is queued, and the question then counts as declined, so no file may appear.
    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Entry 1, \"Caf\u00e9\", ends the image when it is read: the entry after it "
              "would not be seen the next time the image is loaded. Save anyway?");
    EXPECT_FALSE(std::filesystem::exists(dir.file("dest.sav")));
}

// STOP ends the chain here too, but no entry comes after it, so nothing would be hidden and Save
// has no reason to ask.
TEST_F(FileCommandsTest, EntryThatEndsTheChainLastIsSavedWithoutAQuestion)
{
    tDest.text = dir.file("dest.sav");
    table.pane(Pane::Destination) = PaneOf({MakeBlock("ONE", 0, 10), MakeBlock("STOP", 0, 0)});
    FileControls c = Controls();
    Save(c);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ReadAll(dir.file("dest.sav")), BuildImage(table.pane(Pane::Destination)));
}

// A whole image with 5000 bytes added behind it. They begin at offset 65536, the image's size,
// which gives the count and the offset in the expected messages.
std::vector<std::uint8_t> LongerImage()
{
    std::vector<std::uint8_t> image = BuildImage(PaneOf({MakeBlock("A", 0, 12)}));
    image.resize(kImageSize + 5000, 0xEE);
    return image;
}

// A valid image whose last byte, at offset 65535, is 1. The chain ends long before it, so the byte
// belongs to no entry and a save would write a zero in its place.
std::vector<std::uint8_t> WithAFillerByte()
{
    std::vector<std::uint8_t> image = BuildImage(PaneOf({MakeBlock("A", 0, 12)}));
    image.back() = 1;
    return image;
}

// Cuts an image off in the middle of its second entry.
std::vector<std::uint8_t> BodyCutShort()
{
    std::vector<std::uint8_t> image =
        BuildImage(PaneOf({MakeBlock("A", 0, 12), MakeBlock("Cut", 0, 100)}));
    // The 4 bytes at the start, the 60 of entry 1 (48 of header and 12 of body), the 48 of entry
    // 2's header and 30 of its 100 body bytes make 142. Entry 2 therefore starts at 4 + 60 = 64,
    // the offset named in the message.
    image.resize(4 + 60 + 48 + 30);
    return image;
}

// A save that would lose what the file holds asks before the overwrite
// question; Yes keeps that file as a backup. "@" stands for the quoted path.
struct LosingSaveCase
{
    const char* name;
    // Without a value the test never calls Load, so the file is one that the list knows nothing
    // about.
    std::optional<std::vector<std::uint8_t>> loaded; // what Load read, when it ran
    std::vector<std::uint8_t> bytes;                 // what is there at Save
    const char* loadSays;                            // "" when Load says nothing
    const char* asks;
};

// Where loaded and bytes are the same, the file has not changed since Load and the question is
// about what the list could not take in. In the last row they differ, so the question is about the
// change and lists the titles added and removed.
const LosingSaveCase kLosingSaves[] = {
    {"EmptyFile",
     std::nullopt,
     {},
     "",
     "@ is not a Marlix save image: it is empty. Replace it anyway?"},
    {"TextFile",
     std::nullopt,
     {'n', 'o', 't', 'e', 's', '\n'},
     "",
     "@ is not a Marlix save image: it does not begin with D7 31 A7 57. Replace it anyway?"},
    {"BlockAfterTheChainEnds", StubWithABlockBehind(), StubWithABlockBehind(),
     "Entry 2, \"Stub\", ends the chain of @: the block after it, from offset 112, was not "
     "loaded.",
     "@ holds blocks that were not loaded: the block after the end of its chain, from offset "
     "112. Saving over it loses them. Save anyway?"},
    {"BodyCutShort", BodyCutShort(), BodyCutShort(),
     "@ ends inside the body of entry 2, \"Cut\", at offset 64: only 30 of its 100 body bytes "
     "are there, and the rest was loaded as zeros.",
     "Entry 2, \"Cut\", was cut short in the file it was read from: saving writes the bytes "
     "missing from its body as zeros. Save anyway?"},
    {"BytesPastTheImage", LongerImage(), LongerImage(),
     "@ goes on for 5000 bytes past offset 65536, where an image ends: a save does not keep "
     "them.",
     "@ holds bytes that were not loaded: the 5000 bytes past offset 65536. Saving over it "
     "loses them. Save anyway?"},
    {"FillerByteNotZero", WithAFillerByte(), WithAFillerByte(),
     "@ holds 1 byte that is not zero after the end of its chain, at offset 65535: a save writes "
     "zeros there.",
     "@ holds bytes that were not loaded: 1 byte after the end of its chain that is not zero, at "
     "offset 65535. Saving over it loses them. Save anyway?"},
    // Said once on Load, whatever else its chain holds.
    {"LoadedTextFile", std::vector<std::uint8_t>(48, 'x'), std::vector<std::uint8_t>(48, 'x'),
     "@ does not begin as a Marlix save image; the entries shown are what could be read from it.",
     "@ is not a Marlix save image: it does not begin with D7 31 A7 57. Replace it anyway?"},
    // The emulator saved after Load.
    {"ChangedOnDiskSinceLoad", BuildImage(PaneOf({MakeBlock("LOADED", 0, 10)})),
     BuildImage(PaneOf({MakeBlock("PROGRESS", 0, 20)})), "",
     "@ has changed on disk since it was loaded. Saving replaces those changes; the version on "
     "disk is kept as a backup. In the file since then: added \"PROGRESS\"; removed \"LOADED\". "
     "Yes saves over it, No keeps it and saves nothing, and Merge puts your edits into it as it "
     "is now, for you to look at before you save."},
};

class LosingSaveTest : public FileCommandsTest, public ::testing::WithParamInterface<LosingSaveCase>
{
  protected:
    // Puts the quoted path in place of every "@". The search starts over from the beginning after
    // each replacement, so the path itself must not contain an "@" or the loop would not end.
    std::string Said(std::string text, const std::string& path) const
    {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, "\"" + path + "\"");
        return text;
    }
};

// Saves up to three times over the same file. The first save is declined and must change nothing;
// the second is agreed to and must keep the old bytes as a backup; the third shows that, once
// saved, the file counts as the list's own and gets the plain overwrite question.
TEST_P(LosingSaveTest, AsksBeforeTheOverwriteQuestion)
{
    const LosingSaveCase& l = GetParam();
    const std::string dest = dir.file("dest.sav");
    tDest.text = dest;
    FileControls c = Controls();
    if (l.loaded)
    {
        WriteAll(dest, *l.loaded);
        Load(c, Pane::Destination);
        // An empty loadSays means that Load must be silent; otherwise exactly one message is
        // expected.
        ASSERT_EQ(messages.shown.size(), *l.loadSays == '\0' ? 0u : 1u);
        if (!messages.shown.empty())
        {
            EXPECT_EQ(messages.shown[0].text, Said(l.loadSays, dest));
            EXPECT_EQ(messages.shown[0].buttons, Buttons::Ok);
        }
        // Drops what Load said, so that the counts below are of the questions Save asks.
        messages.shown.clear();
    }
    // An optional without a value is unequal to any vector, even an empty one, so the EmptyFile
    // row still gets its file of zero bytes. If Load already read these bytes, the file is not
    // written again and stays as Load saw it.
    if (l.loaded != l.bytes)
        WriteAll(dest, l.bytes);
    table.slot(Pane::Destination, 0) = MakeBlock("NEW", 0, 10);

    // No answer is queued, so the preset answer, No, applies.
    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Said(l.asks, dest));
    // A file the emulator changed may also be merged with.
    const bool changed = std::string(l.name) == "ChangedOnDiskSinceLoad";
    EXPECT_EQ(messages.shown[0].buttons, changed ? Buttons::YesNoMerge : Buttons::YesNo);
    EXPECT_EQ(messages.shown[0].preset, Answer::No) << "Enter loses nothing";
    EXPECT_EQ(ReadAll(dest), l.bytes) << "No changes nothing";
    EXPECT_TRUE(BackupFilesIn(backups).empty());

    // One Yes for the loss and one for the overwriting. With the message of the declined save this
    // makes 3.
    messages.answers = {Answer::Yes, Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text, OverwriteQuestion(dest));
    EXPECT_EQ(messages.shown[2].preset, Answer::Yes) << "the file is kept as a backup";
    EXPECT_EQ(ReadAll(dest), BuildImage(table.pane(Pane::Destination)));
    ASSERT_EQ(BackupFilesIn(backups).size(), 1u);
    EXPECT_EQ(ReadAll(backups + BackupFilesIn(backups)[0]), l.bytes) << "what was lost is kept";

    // One message more, 4 in all: the question about the loss must not come back, because the file
    // now holds what this list wrote.
    messages.answers = {Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 4u) << "what this save wrote is asked about no more";
    EXPECT_EQ(messages.shown[3].text, OverwriteQuestion(dest));
}

INSTANTIATE_TEST_SUITE_P(Save, LosingSaveTest, ::testing::ValuesIn(kLosingSaves), CaseName());

TEST_F(FileCommandsTest, ReadOnlyImageIsRefusedAndLeftAsItWas)
{
    const std::string dest = dir.file("dest.sav");
    WriteAll(dest, oldImage);
    // Root may write to a file even when its mode forbids it, so for tests run as root the refusal
    // has to come from looking at the mode, not from a write that fails.
    ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
    tDest.text = dest;
    table.slot(Pane::Destination, 0) = MakeBlock("NEW", 0, 10);
    FileControls c = Controls();
    // A Yes is ready, so a question asked by mistake would let the save go on and the checks below
    // would notice it.
    messages.answers = {Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u) << "refused before any question";
    EXPECT_EQ(messages.shown[0].text,
              "Could not save \"" + dest + "\": the file is read-only. Nothing was changed.");
    EXPECT_EQ(ReadAll(dest), oldImage);
    EXPECT_TRUE(BackupFilesIn(backups).empty());
}

// Neither "home" nor ".config" exists in the temp folder, so storing the choice has to create both
// before it can write the file.
TEST_F(FileCommandsTest, BrowseMakesTheSettingsFolderOnAFreshAccount)
{
    settings = dir.file("home/.config/MRLXTOOL.ini");
    FileControls c = Controls();
    dialog.choices = {dir.file("x.sav")};
    Browse(c, Pane::Destination);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(Setting("sram8", "dest"), dir.file("x.sav"));
}

// A line break would split the path over two lines of the settings file, so the choice is not
// stored and the user is told. The browse itself still counts: the box shows the path and can be
// used.
TEST_F(FileCommandsTest, PathWithALineBreakIsShownButNotRemembered)
{
    const std::string odd = dir.file("two\nlines.sav");
    FileControls c = Controls();
    dialog.choices = {odd};
    Browse(c, Pane::Destination);
    EXPECT_EQ(tDest.text, odd);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not remember the choice in the settings file \"" +
                                          settings + "\": the path holds a line break.");
    EXPECT_EQ(Setting("sram8", "dest"), "");
}

// ---- Save over another file than the one loaded -----------------------------

std::vector<SlotRecord> Numbered(int n)
{
    std::vector<SlotRecord> entries;
    for (int k = 0; k < n; ++k)
        entries.push_back(MakeBlock("E" + std::to_string(k + 1), 0, 10 + k));
    return entries;
}

// After "..." picked another file than the one the list came from. "@" is
// that file, quoted.
struct OtherFileCase
{
    const char* name;
    int there;                     // entries of the image there; -1: a text file there
    int shown;                     // entries of the list
    std::vector<const char*> asks; // a Save's questions, every one answered Yes
};

// The wording follows both counts: "them" for several entries there, "it" for one, "the file" for
// none, and "no entries" when the list is empty. A file that is no image has no count to give, so
// it gets the warning and then the plain question.
const OtherFileCase kOtherFiles[] = {
    {"FiveReplacedByThree", 5, 3, {"@ holds 5 entries. Replace them with the 3 entries shown?"}},
    {"OneByOne", 1, 1, {"@ holds 1 entry. Replace it with the 1 entry shown?"}},
    {"EmptyImageThere", 0, 2, {"@ holds no entries. Replace the file with the 2 entries shown?"}},
    {"NothingShown", 2, 0, {"@ holds 2 entries. Replace them with no entries?"}},
    {"TextFileThere",
     -1,
     3,
     {"@ is not a Marlix save image: it does not begin with D7 31 A7 57. Replace it anyway?",
      "File @ already exists, do you wish to overwrite?"}},
};

class OtherFileTest : public FileCommandsTest, public ::testing::WithParamInterface<OtherFileCase>
{
};

// Loads one file, browses to another and saves. The list still comes from the first file, so the
// save must say what it is about to replace and preset No. After the agreed save the other file
// becomes the list's own, and the next question is the plain one with Yes preset.
TEST_P(OtherFileTest, SaveNamesTheFileAndBothCountsWithNoTheDefault)
{
    const OtherFileCase& o = GetParam();
    const std::string dest = dir.file("dest.sav");
    const std::string other = dir.file("Other.sav");
    WriteImage(dest, Numbered(o.shown));
    if (o.there >= 0)
        WriteImage(other, Numbered(o.there));
    else
        WriteText(other, "notes\n");
    // Kept for two checks: that the declined save left the file alone, and that the backup holds
    // exactly these bytes.
    const std::vector<std::uint8_t> otherBefore = ReadAll(other);
    tDest.text = dest;
    FileControls c = Controls();
    Load(c, Pane::Destination);
    dialog.choices = {other};
    // Changes the path but loads nothing, which is what sets the list and the file named in the
    // box apart.
    Browse(c, Pane::Destination);
    // Fills in the other file's quoted path. As the search restarts from the beginning, that path
    // must not contain an "@".
    const auto said = [&other](std::string text)
    {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
            text.replace(at, 1, "\"" + other + "\"");
        return text;
    };

    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, said(o.asks[0]));
    EXPECT_EQ(messages.shown[0].preset, Answer::No) << "Enter replaces nothing";
    EXPECT_EQ(ReadAll(other), otherBefore);
    EXPECT_TRUE(BackupFilesIn(backups).empty());

    messages.shown.clear();
    // As many answers as expected questions, so an extra question would be declined and Save would
    // not return true.
    messages.answers.assign(o.asks.size(), Answer::Yes);
    ASSERT_TRUE(Save(c));
    ASSERT_EQ(messages.shown.size(), o.asks.size());
    for (std::size_t i = 0; i < o.asks.size(); ++i)
        EXPECT_EQ(messages.shown[i].text, said(o.asks[i]));
    EXPECT_EQ(ReadAll(other), BuildImage(table.pane(Pane::Destination)));
    EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf(Numbered(o.shown)))) << "the loaded file stays";
    ASSERT_EQ(BackupFilesIn(backups).size(), 1u);
    EXPECT_EQ(ReadAll(backups + BackupFilesIn(backups)[0]), otherBefore);

    messages.shown.clear();
    messages.answers = {Answer::Yes};
    Save(c);
    ASSERT_EQ(messages.shown.size(), 1u) << "saved once, it is the list's own file";
    EXPECT_EQ(messages.shown[0].text, said("File @ already exists, do you wish to overwrite?"));
    EXPECT_EQ(messages.shown[0].preset, Answer::Yes);
}

INSTANTIATE_TEST_SUITE_P(Save, OtherFileTest, ::testing::ValuesIn(kOtherFiles), CaseName());

// ---- unsaved Destination edits ---------------------------------------------

// Each command that replaces the Destination's entries.
struct DiscardingWay
{
    const char* name;
    // Runs the command; the file whose entries it shows when it goes on
    // ("" for the backup).
    std::string (*run)(FileControls& c, const std::string& dest, const std::string& other);
    bool leavesEdits; // what it shows counts as unsaved edits in turn
};

const std::vector<SlotRecord> kFileEntries = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 20)};
// The file's entries with the source's ALPHA at the end, which is what CopyEntry makes of them in
// the test below. The source image there has to hold the same ALPHA block, or the comparison
// fails.
const std::vector<SlotRecord> kEdited = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 20),
                                         MakeBlock("ALPHA", 0, 30)};
const std::vector<SlotRecord> kOtherEntries = {MakeBlock("X", 0, 10), MakeBlock("Y", 0, 10),
                                               MakeBlock("Z", 0, 10)};
const std::vector<SlotRecord> kBackupEntries = {MakeBlock("BACKUP", 1, 40)};

// The commands are lambdas without captures, so they fit a plain function pointer and get all they
// need through their arguments.
const DiscardingWay kDiscardingWays[] = {
    {"Load",
     [](FileControls& c, const std::string& dest, const std::string&)
     {
         Load(c, Pane::Destination);
         return dest;
     },
     false},
    // "..." to another file, then Load: the edits still belong to the first.
    {"BrowseThenLoad",
     [](FileControls& c, const std::string&, const std::string& other)
     {
         // The bundle knows the dialog just by its interface. The cast holds because the fixture
         // always puts a ScriptedFileDialog there.
         static_cast<ScriptedFileDialog&>(c.dialog).choices = {other};
         Browse(c, Pane::Destination);
         Load(c, Pane::Destination);
         return other;
     },
     false},
    {"OpenFile",
     [](FileControls& c, const std::string&, const std::string& other)
     {
         OpenFile(c, Pane::Destination, other);
         return other;
     },
     false},
    {"DropOfAnImage",
     [](FileControls& c, const std::string&, const std::string& other)
     {
         DropOnDestination(c, {other}, {});
         return other;
     },
     false},
    {"LoadBackup",
     [](FileControls& c, const std::string&, const std::string&)
     {
         // The backup is made in memory, with its entries in the Destination pane of its row. They
         // were not read from the file in the path box, so the box keeps its path and the entries
         // count as unsaved.
         BackupRow row;
         row.table.pane(Pane::Destination) = PaneOf(kBackupEntries);
         LoadBackupAsDestination(c, row);
         return std::string();
     },
     true},
};

// The user's reply to the question, and what it does.
struct DiscardReply
{
    const char* name;
    bool edited; // the Destination holds an unsaved copy
    // Taken in order: the first answers the question about unsaved edits, a second one the
    // question Save asks when the file has changed on disk.
    std::vector<Answer> answers;
    bool readOnly; // the Destination's file refuses the save
    bool changed;  // another program wrote the file after the edit
    bool saved;    // the edits are in the file afterwards
    bool goesOn;   // the command then does its work
};

// Save asks nothing more of the file the question named, unless it changed.
const DiscardReply kDiscardReplies[] = {
    {"Save", true, {Answer::Save}, false, false, true, true},
    {"Discard", true, {Answer::Discard}, false, false, false, true},
    {"Cancel", true, {Answer::Cancel}, false, false, false, false},
    {"EnterCancels", true, {}, false, false, false, false},
    {"SaveOverAChangedFile", true, {Answer::Save, Answer::Yes}, false, true, true, true},
    {"SaveDeclinedAsTheFileChanged", true, {Answer::Save, Answer::No}, false, true, false, false},
    {"SaveFails", true, {Answer::Save}, true, false, false, false},
    {"NoEdits", false, {}, false, false, false, true},
};

// Turns headers into the text the list shows, so that the expected lines can be compared with the
// list box directly.
std::vector<std::string> Titles(const std::vector<SlotRecord>& entries)
{
    std::vector<std::string> titles;
    for (const SlotRecord& entry : entries)
        titles.push_back(TitleText(entry.header));
    return titles;
}

// Copies the filled slots at the front of a pane, which relies on the entries standing there
// without gaps.
std::vector<SlotRecord> EntriesIn(const PaneSlots& slots)
{
    return {slots.begin(), slots.begin() + CountSlots(slots)};
}

// Runs every command with every reply: 5 commands and 8 replies give 40 tests.
class DiscardEditsTest
    : public FileCommandsTest,
      public ::testing::WithParamInterface<std::tuple<DiscardingWay, DiscardReply>>
{
};

// Loads both panes, makes an edit if the case wants one, lets the file change or become read-only,
// and runs the command. It then checks three things apart: the question, whether dest was written,
// and whether the command did its work or left the window as it was.
TEST_P(DiscardEditsTest, AsksFirstAndEachAnswerDoesWhatItSays)
{
    const auto& [way, reply] = GetParam();
    const std::string src = dir.file("src.sav");
    const std::string dest = dir.file("dest.sav");
    const std::string other = dir.file("other.sav");
    WriteImage(src, {MakeBlock("ALPHA", 0, 30)});
    WriteImage(dest, kFileEntries);
    WriteImage(other, kOtherEntries);
    const std::vector<std::uint8_t> otherBefore = ReadAll(other);
    tSource.text = src;
    tDest.text = dest;
    FileControls c = Controls();
    Load(c, Pane::Source);
    Load(c, Pane::Destination);
    ASSERT_FALSE(c.unsaved.Any());
    FakeListBox List3;
    if (reply.edited)
    {
        // The edit goes through the real command with the first source line selected, because the
        // question depends on the unsaved mark, which the next assertion makes sure is set.
        slist1.selected = 0;
        EditDestination(c, List3, &CopyEntry);
        ASSERT_TRUE(c.unsaved.Any());
    }
    // ONE now has a body of 900 bytes in place of 100, so the file no longer matches what was
    // loaded and Save has to ask once more.
    if (reply.changed)
        WriteImage(dest, {MakeBlock("ONE", 1, 900), MakeBlock("TWO", 0, 20)});
    if (reply.readOnly)
    {
        ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
    }
    // Read after the outside change, so a reply that saves nothing is checked against the file as
    // the other program left it.
    const std::vector<std::uint8_t> before = ReadAll(dest);
    messages.answers = {reply.answers.begin(), reply.answers.end()};

    const std::string shows = way.run(c, dest, other);

    if (reply.edited)
    {
        ASSERT_FALSE(messages.shown.empty());
        // The question names dest even after BrowseThenLoad has pointed the box at another file,
        // since that is where the edits would be saved.
        EXPECT_EQ(messages.shown[0].text, "The Destination holds changes that are not saved to \"" +
                                              dest + "\". Save them first?");
        EXPECT_EQ(messages.shown[0].buttons, Buttons::SaveDiscardCancel);
        EXPECT_EQ(messages.answers.size(), 0u) << "as many questions as answers";
    }
    else
        EXPECT_TRUE(messages.shown.empty()) << "nothing to lose, nothing asked";
    if (reply.saved)
        EXPECT_EQ(ReadAll(dest), BuildImage(PaneOf(kEdited)));
    else
        EXPECT_EQ(ReadAll(dest), before);

    // Load shows how the reply matters: after Save the file holds ONE, TWO and ALPHA, so three
    // lines are listed, while after Discard the untouched file gives back ONE and TWO.
    if (reply.goesOn)
    {
        EXPECT_EQ(tDest.text, shows.empty() ? dest : shows);
        // What the file holds now, after any save of the question.
        const std::vector<SlotRecord> expected =
            shows.empty() ? kBackupEntries : EntriesIn(ParseImage(ReadAll(shows)).slots);
        EXPECT_EQ(slist2.lines, Titles(expected));
        EXPECT_TRUE(EntriesIn(table.pane(Pane::Destination)) == expected);
        EXPECT_EQ(c.unsaved.Any(), way.leavesEdits);
    }
    else if (std::string_view(way.name) != "BrowseThenLoad")
    {
        // BrowseThenLoad is left out of these checks, because its Browse has put the other path in
        // the box before Load asks anything.
        EXPECT_EQ(tDest.text, dest) << "the path box keeps the file the edits belong to";
        EXPECT_EQ(slist2.lines, Titles(kEdited));
        EXPECT_TRUE(EntriesIn(table.pane(Pane::Destination)) == kEdited);
        EXPECT_TRUE(c.unsaved.Any());
    }
    EXPECT_EQ(ReadAll(other), otherBefore) << "a file chosen since is never saved into";
}

// Joins both names with an underscore, as in "LoadBackup_SaveFails", because GoogleTest takes only
// letters, digits and underscores in a test name.
INSTANTIATE_TEST_SUITE_P(
    Commands, DiscardEditsTest,
    ::testing::Combine(::testing::ValuesIn(kDiscardingWays), ::testing::ValuesIn(kDiscardReplies)),
    [](const auto& row)
    { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name; });

// Which commands leave the Destination with unsaved edits, starting from a
// freshly loaded one; the mark is told of each change once.
struct MarkCase
{
    const char* name;
    void (*run)(FileControls& c, const std::string& folder);
    bool unsaved;
};

// Selects a line in both lists and runs one edit the way the window does; -1 selects nothing. The
// third list box is a throwaway that the edit needs but the test does not look at.
void Edit(FileControls& c, int sourceLine, int destLine, void (*edit)(SlotTable&, EditControls&))
{
    FakeListBox List3;
    c.slist1.SetListIndex(sourceLine);
    c.slist2.SetListIndex(destLine);
    EditDestination(c, List3, edit);
}

const MarkCase kMarks[] = {
    {"Copy", [](FileControls& c, const std::string&) { Edit(c, 0, -1, &CopyEntry); }, true},
    {"CopyOfTheCfgRefused", [](FileControls& c, const std::string&) { Edit(c, 1, -1, &CopyEntry); },
     false},
    {"CopyWithNothingSelected",
     [](FileControls& c, const std::string&) { Edit(c, -1, -1, &CopyEntry); }, false},
    {"Delete", [](FileControls& c, const std::string&) { Edit(c, -1, 0, &DeleteEntry); }, true},
    {"MoveDown", [](FileControls& c, const std::string&) { Edit(c, -1, 0, &MoveDown); }, true},
    {"MoveUpOfTheTopLine", [](FileControls& c, const std::string&) { Edit(c, -1, 0, &MoveUp); },
     false},
    {"Import",
     [](FileControls& c, const std::string& folder)
     {
         // A failed ASSERT leaves just this lambda, not the test that called it, so the import is
         // skipped but the checks after the call still run.
         ASSERT_TRUE(
             WriteBlockFile(folder + "/x.blk", MakeBlock("X", 0, 10), RealFileSystem()).ok());
         ImportBlockFiles(c, {folder + "/x.blk"});
     },
     true},
    {"CopyThenSave",
     [](FileControls& c, const std::string&)
     {
         Edit(c, 0, -1, &CopyEntry);
         // Uses up the Yes that the test queued before running the command.
         ASSERT_TRUE(Save(c)) << "Yes to the overwrite question";
     },
     false},
    {"CopyThenUndo",
     [](FileControls& c, const std::string&)
     {
         Edit(c, 0, -1, &CopyEntry);
         FakeListBox List3;
         ASSERT_TRUE(UndoEdit(c, List3));
         // Back to the two entries of the loaded file, without the copied ALPHA.
         EXPECT_EQ(c.slist2.ListCount(), 2);
         EXPECT_FALSE(UndoEdit(c, List3)) << "the load starts the history";
     },
     false},
    {"CopyThenReload",
     [](FileControls& c, const std::string&)
     {
         Edit(c, 0, -1, &CopyEntry);
         // Replaces the Yes queued by the test, because this Load asks about the unsaved copy and
         // not about overwriting.
         static_cast<ScriptedMessageBox&>(c.messages).answers = {Answer::Discard};
         Load(c, Pane::Destination);
     },
     false},
    {"SourceLoad", [](FileControls& c, const std::string&) { Load(c, Pane::Source); }, false},
};

class MarkTest : public FileCommandsTest, public ::testing::WithParamInterface<MarkCase>
{
};

// Checks both the mark after the command and the calls made on the way, so a command that sets the
// mark twice or clears it without need fails even when the final state is right.
TEST_P(MarkTest, OnlyChangesOfTheDestinationsEntriesAreUnsaved)
{
    WriteImage(dir.file("src.sav"), {MakeBlock("ALPHA", 0, 30), MakeBlock("CFG", 2, 64)});
    WriteImage(dir.file("dest.sav"), kFileEntries);
    tSource.text = dir.file("src.sav");
    tDest.text = dir.file("dest.sav");
    FileControls c = Controls();
    std::vector<bool> told;
    // Set before the loads, so that a needless call from either of them is caught as well.
    c.unsaved.onChange = [&told](bool unsaved) { told.push_back(unsaved); };
    Load(c, Pane::Source);
    Load(c, Pane::Destination);
    ASSERT_TRUE(told.empty()) << "a load of a window without edits changes nothing";
    messages.answers = {Answer::Yes}; // to the overwrite question

    GetParam().run(c, dir.path().string());
    EXPECT_EQ(c.unsaved.Any(), GetParam().unsaved);
    // An edit that stays unsaved is reported once. Otherwise either nothing was reported or, as
    // with CopyThenSave, the mark went on and then off again.
    if (GetParam().unsaved)
        EXPECT_EQ(told, std::vector<bool>{true});
    else
        EXPECT_TRUE(told.empty() || told == (std::vector<bool>{true, false})) << told.size();
}

INSTANTIATE_TEST_SUITE_P(Commands, MarkTest, ::testing::ValuesIn(kMarks), CaseName());

struct ExistsCase
{
    const char* name;
    const char* path; // inside the test folder; "" stays empty
    bool present;
};

// Links are judged by what they lead to, so a link to a file counts and one to nothing does not.
// Folders and pipes exist, but an image cannot be loaded from them.
const ExistsCase kExists[] = {
    {"RegularFile", "image.sav", true},
    {"DotFile", ".hidden.sav", true},
    {"LinkToFile", "link.sav", true},
    {"Folder", "folder", false},
    {"Pipe", "pipe", false},
    {"DanglingLink", "dangling.sav", false},
    {"Missing", "missing.sav", false},
    {"Empty", "", false},
};

class FileExistsTest : public ::testing::TestWithParam<ExistsCase>
{
};

// Builds all the kinds of path in a fresh folder for each case and then asks about one of them.
TEST_P(FileExistsTest, CountsOnlyRegularFiles)
{
    if (kWindows)
        GTEST_SKIP() << kNoSymlinks;
    TempDir dir;
    WriteText(dir.file("image.sav"), "x");
    WriteText(dir.file(".hidden.sav"), "x");
    std::filesystem::create_symlink(dir.file("image.sav"), dir.file("link.sav"));
    // The target "nowhere" is never created, which leaves this link dangling.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling.sav"));
    std::filesystem::create_directory(dir.file("folder"));
    ASSERT_EQ(MakeFifo(dir.file("pipe")), 0);
    // An empty path is passed on as it is. Joined to the folder it would no longer be empty, and
    // the case would test something else.
    const std::string path = *GetParam().path ? dir.file(GetParam().path) : "";
    EXPECT_EQ(FileExists(path, RealFileSystem()), GetParam().present);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileExistsTest, ::testing::ValuesIn(kExists),
                         tarnwick::test::CaseName());

// The device exists and can be opened, so a check for mere existence or for readability would
// wrongly accept it.
TEST(FileExistsDeviceTest, DeviceCountsAsAbsent)
{
    EXPECT_FALSE(FileExists("/dev/null", RealFileSystem()));
}

struct FolderCase
{
    const char* name;
    const char* path;
    const char* folder;
};

// The result keeps its slash, so a file name can be added to it directly. Text without a slash
// gives an empty folder, and text that ends in one comes back whole.
const FolderCase kFolders[] = {
    {"File", "/home/me/saves/a.sav", "/home/me/saves/"},
    {"AtRoot", "/a.sav", "/"},
    {"NoSlash", "a.sav", ""},
    // Only Windows separates with backslashes.
    {"Backslash", "C:\\saves\\a.sav", kWindows ? "C:\\saves\\" : ""},
    {"TrailingSlash", "/home/me/", "/home/me/"},
};

class FolderOfTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(FolderOfTest, KeepsTheTextUpToTheLastSlash)
{
    EXPECT_EQ(FolderOf(GetParam().path), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Paths, FolderOfTest, ::testing::ValuesIn(kFolders),
                         tarnwick::test::CaseName());

// The emulator saving just after a read of the image, before the read is done
// with: once, right after the next ReadFile.
class SavesAfterRead : public StepFileSystem
{
  public:
    // What to do after the next read; empty when there is nothing to do.
    std::function<void()> save;

    FileBytes ReadFile(const std::string& path, std::size_t limit, bool whole) override
    {
        // The bytes are taken before the hook runs, so the caller gets the old content while the
        // disk already holds the new.
        FileBytes bytes = StepFileSystem::ReadFile(path, limit, whole);
        // Empties the hook before calling it, so it runs once even if it should read through this
        // same file system.
        if (std::function<void()> now = std::exchange(save, nullptr))
            now();
        return bytes;
    }
};

// A pane shows the bytes it compares the file with, so that a file saved
// over while it was read, then saved back, is not taken for what the pane
// shows: the list would keep the passing state, and Save would write it
// over the file without a word about the change.
TEST_F(FileCommandsTest, PaneShowsWhatItComparesTheFileWithWhenTheFileChangesDuringTheRead)
{
    // The file goes from first to passing and back to first. Whatever the pane took in during the
    // load, after the reload it must show ONE and TWO.
    const std::string dest = dir.file("dest.sav");
    const std::vector<SlotRecord> first = {MakeBlock("ONE", 1, 100), MakeBlock("TWO", 0, 50)};
    const std::vector<SlotRecord> passing = {MakeBlock("PASSING", 1, 80)};
    WriteImage(dest, first);
    tDest.text = dest;
    SavesAfterRead fs;
    // Runs in the middle of the Load below, right after its first read of a file through ReadFile.
    fs.save = [&] { WriteImage(dest, passing); };
    FileControls c = Controls(fs);

    Load(c, Pane::Destination);
    // The file is again as it was before the load. A pane that showed PASSING but remembered the
    // bytes of first would see no change here and keep the wrong list.
    WriteImage(dest, first);
    FakeListBox details;
    const OutsideChangeResult again = ReloadChanged(c, Pane::Destination, details);

    EXPECT_EQ(slist2.lines, Titles(first)) << again.notice;
    EXPECT_TRUE(EntriesIn(table.pane(Pane::Destination)) == first);
}

struct SettingsPathCase
{
    const char* name;
    const char* config; // the configuration folder's variable; nullptr: not set
    const char* expected;
};

#ifdef _WIN32
// Without an absolute %APPDATA% the profile's own folder is asked for, which
// a test cannot choose.
const SettingsPathCase kSettingsPaths[] = {
    {"Set", "C:\\cfg", "C:\\cfg\\MRLXTOOL.ini"},
    {"WithSlash", "C:\\cfg\\", "C:\\cfg\\MRLXTOOL.ini"},
};
#else
// The folder variable is used if it holds an absolute path, with or without a slash at its end.
// Unset, empty and relative values all fall back to .config in the home folder.
const SettingsPathCase kSettingsPaths[] = {
    {"XdgSet", "/cfg", "/cfg/MRLXTOOL.ini"},
    {"XdgWithSlash", "/cfg/", "/cfg/MRLXTOOL.ini"},
    {"XdgUnset", nullptr, "/home/user/.config/MRLXTOOL.ini"},
    {"XdgEmpty", "", "/home/user/.config/MRLXTOOL.ini"},
    {"XdgRelative", "cfg", "/home/user/.config/MRLXTOOL.ini"},
};
#endif

class SettingsPathTest : public ::testing::TestWithParam<SettingsPathCase>
{
};

TEST_P(SettingsPathTest, LivesInTheUsersConfigurationFolder)
{
    // A fixed home folder makes the fallback the same on every account that runs the tests.
    EnvGuard home("HOME", "/home/user");
    // A null value stands for a variable that is not set, which is a case of its own next to the
    // empty one.
    EnvGuard config(kConfigHomeVariable, GetParam().config);
#ifdef _WIN32
    // The file the sibling tools share is in the Windows folder.
    EnvGuard windows("WINDIR", GetParam().config);
#endif
    EXPECT_EQ(SettingsFilePath(RealFileSystem()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Environments, SettingsPathTest, ::testing::ValuesIn(kSettingsPaths),
                         tarnwick::test::CaseName());

} // namespace
} // namespace tarnwick::test
