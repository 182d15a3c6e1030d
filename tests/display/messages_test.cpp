/*
 * Checks that messages naming a file or folder show a name that is not UTF-8 in one escaped form.
 * Each row of a table holds a function that builds one message from the same raw path, and one
 * loop runs them all. The loop requires the text to be well-formed UTF-8 and to hold the quoted,
 * escaped names the row's flags ask for. A new message that names a path needs a row of its own to
 * be covered.
 */
#include "display/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace tarnwick
{
namespace
{

// The names as the system gives them: Latin-1 bytes, which are not UTF-8.
const std::string kFolder = "/saves/Sp\xe9l";
// The hex escape ends at the dot, which is no hex digit; a letter from a to f straight after it
// would be read as part of the byte.
const std::string kFile = kFolder + "/Caf\xe9.sav";
// The quotes belong to the expected text, and each doubled backslash is a single one in it, so the
// byte E9 must appear as the four characters \xE9.
const std::string kShownFolder = "\"/saves/Sp\\xE9l\"";
const std::string kShownFile = "\"/saves/Sp\\xE9l/Caf\\xE9.sav\"";

// Takes the length of each sequence from its lead byte and then looks for that many continuation
// bytes. The raw folder name fails: E9 announces three bytes, but the l after it, 6C, is no
// continuation byte.
bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80           ? 1
                              : (b >> 5) == 0x6  ? 2
                              : (b >> 4) == 0xE  ? 3
                              : (b >> 3) == 0x1E ? 4
                                                 : 0;
        // Tested before the loop below, so that a sequence cut off by the end of the text is
        // refused without reading past it.
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// The question always concerns kFile, so rows differ only in what is asked.
SaveQuestion Question(Asked what)
{
    return {kFile, std::move(what)};
}

// The text is a function rather than a string, so each message is built inside the loop, under the
// trace that names its row. Most rows name the file alone, which is what the defaults say.
struct NamingCase
{
    const char* message;
    std::function<std::string()> text;
    bool namesFolder = false;
    bool namesFile = true;
};

// What an outcome's words name: the writer, the front end, the file, the entry.
Told TellOf(Writing writing, Front front, std::string what = {})
{
    Told told;
    told.writing = writing;
    told.front = front;
    told.path = kFile;
    told.what = std::move(what);
    return told;
}

// Every message that names a file takes the name as the system gave it and
// shows it one way, so that a name which is not UTF-8 reads escaped and the
// same in each, never as replacement characters.
TEST(MessagesTest, EveryMessageNamesFilesEscapedTheOneWay)
{
    // Empty panes are enough, as the rows look only for the path in the question's words.
    const PaneSlots slots{};
    const ReplaceOutcome overItsImage = end::Refused{refuse::OverItsImage{}};
    const ReplaceOutcome tooLarge = end::Refused{refuse::TooLarge{}};
    const ReplaceOutcome unsure = end::Refused{refuse::UnsureImage{}};
    // The backup's name, as the user gave it.
    const ReplaceOutcome gone = end::Refused{refuse::Gone{kFolder}};
    MergeResult tooMany;
    tooMany.status = MergeStatus::TooMany;
    // A block file that could not be opened because it does not exist, with the system's error
    // code as a failed read would report it.
    BlockFileRead absent;
    absent.status = BlockFileStatus::CannotOpen;
    absent.error = ENOENT;
    // The rows that capture by reference use the outcomes declared above, which outlive the loop
    // that calls them. The two flags after a function are namesFolder and namesFile.
    const NamingCase cases[] = {
        {"load failed",
         [] {
             return LoadFailedMessage(kFile, {ReadStatus::CannotOpen, ENOENT, {}});
         }},
        {"more than 40", [] { return MoreThan40Message(kFile); }},
        {"too large", [] { return TooLargeMessage(kFile, 70000); }},
        {"save failed",
         [] {
             return SaveFailedMessage(kFile, {FileStep::Inspect, EACCES});
         }},
        {"save outcome",
         [&] { return OutcomeMessage(TellOf(Writing::Save, Front::Window), tooLarge); }},
        {"overwrite", [] { return OverwriteQuestion(kFile); }},
        {"changed on disk",
         [&] { return SaveQuestionAsked(Question(ask::ChangedOnDisk{}), slots); }},
        {"changed on disk, with merge",
         [&] { return ChangedOnDiskMergeQuestion(Question(ask::ChangedOnDisk{}), slots); }},
        {"not an image", [&] { return SaveQuestionAsked(Question(ask::NotAnImage{}), slots); }},
        {"replaces another",
         [&] {
             return SaveQuestionAsked(Question(ask::ReplacesOther{5, 3}), slots);
         }},
        {"export over an image",
         [&] { return SaveQuestionAsked(Question(ask::OverAnImage{2}), slots); }},
        {"no backup, asked",
         [&] {
             return SaveQuestionAsked(Question(ask::NoBackup{kFolder, EACCES}), slots);
         },
         true},
        {"no backup, told",
         [&] {
             // The same question as the row before, but through SaveQuestionText, which also takes
             // a function for naming entries; both ways of wording it must escape the folder.
             return SaveQuestionText(Question(ask::NoBackup{kFolder, EACCES}), slots, &WindowTitle);
         },
         true},
        {"backup failed", [] { return BackupFailedQuestion(kFile, kFolder, EACCES); }, true},
        {"block file", [&] { return BlockFileMessage(kFile, absent); }},
        {"import refused", [] { return ImportRefusedMessage(kFile, kCfgMessage); }},
        {"not imported", [] { return NotImportedMessage({kFile}, {}); }},
        {"no backups", [] { return NoBackupsMessage(kFile, kFolder); }, true},
        {"backup folder unreadable", [] { return BackupFolderUnreadableMessage(kFolder, EACCES); },
         true, false},
        {"export refused", [] { return ExportRefusedMessage("entry 1", kFile, "it is empty"); }},
        {"export outcome",
         [&] {
             return OutcomeMessage(TellOf(Writing::Export, Front::Window, "entry 1"), overItsImage);
         }},
        {"export over an open image", [] { return ExportOverAnOpenImageMessage(kFile); }},
        {"restore", [&] { return OutcomeMessage(TellOf(Writing::Restore, Front::Line), unsure); }},
        {"restore of a backup gone",
         [&] { return OutcomeMessage(TellOf(Writing::Restore, Front::Line), gone); }, true},
        {"settings failed",
         []
         {
             // The step that failed and the file error below it are both given, and the path still
             // comes from TellOf.
             return OutcomeMessage(TellOf(Writing::Setting, Front::Window),
                                   end::Failed{FailedStep::Replace, {FileStep::Inspect, EACCES}});
         }},
        {"one image", [] { return OneImageMessage(kFile, {kFolder}); }, true},
        {"unsaved edits", [] { return UnsavedEditsQuestion(kFile); }},
        {"reloaded", [] { return OutsideChangeNotice(OutsideChange::Reloaded, kFile); }},
        {"kept edits", [] { return OutsideChangeNotice(OutsideChange::KeptEdits, kFile); }},
        {"gone", [] { return OutsideChangeNotice(OutsideChange::Gone, kFile); }},
        {"unreadable",
         [] { return OutsideChangeNotice(OutsideChange::Unreadable, kFile, "permission denied"); }},
        {"merged", [] { return MergedMessage(kFile, {}, &WindowTitle); }},
        {"merge refused", [&] { return MergeRefusedMessage(kFile, tooMany); }},
    };
    for (const NamingCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        const std::string text = c.text();
        EXPECT_TRUE(IsUtf8(text)) << text;
        if (c.namesFile)
        {
            EXPECT_NE(text.find(kShownFile), std::string::npos) << text;
        }
        // The closing quote in kShownFolder matters: inside the file's path the folder is followed
        // by a slash, so naming the file alone does not satisfy this check.
        if (c.namesFolder)
        {
            EXPECT_NE(text.find(kShownFolder), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace tarnwick
