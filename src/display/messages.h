// Every text of the tool's own that the window and the command line show.
// Error values become words here and nowhere else.
#pragma once

#include "image/block_file.h"
#include "image/compare.h"
#include "image/image_check.h"
#include "image/save_conversation.h"
#include "image/save_image.h"
#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

inline constexpr const char* kOverwriteQuestion = "File already exists, do you wish to overwrite?";
// Save's overwrite question, naming the file it replaces.
std::string OverwriteQuestion(const std::string& path);
// The copy's two refusals.
inline constexpr const char* kLimitMessage =
    "You've gone over the limit of 40 usable slots! Delete some before adding more.";
inline constexpr const char* kCfgMessage = "Don't port over the CFG.";
// The same two rules in the tool's own words, for every other text that
// names them (the command line, Copy Newer's line); no full stop.
inline constexpr const char* kCfgRule = "an entry titled \"CFG\" is never copied";
inline constexpr const char* kLimitRule = "an image holds at most 40 entries";

// A name between double quotes, as every message shows file names and titles.
std::string Quoted(const std::string& text);
// A file name as every message names it: quoted, and shown as ShownName
// shows it. The messages below take file and folder names as the system
// gives them and name them through this alone, so a name that is not UTF-8
// reads the same, escaped, wherever it appears.
std::string QuotedName(std::string_view bytes);

// Said once a writer has waited a second for the lock of held, a folder
// (or a file in a folder that cannot be read) another program holds.
std::string LockWaitMessage(const std::string& held);
// "a", "a and b", "a, b and c".
std::string JoinedWithAnd(const std::vector<std::string>& items);

// What an errno value means to the user, in plain words without a full stop.
std::string ErrorReason(int error);

// How a front end shows an entry's title in its messages.
using TitleForm = std::string (*)(const BlockHeader& header);
// The window's form: the title's bytes through the code page.
std::string WindowTitle(const BlockHeader& header);

std::string LoadFailedMessage(const std::string& path, const ReadResult& result);
std::string MoreThan40Message(const std::string& path);
// What a read of path into slots could not show, one sentence for each
// thing; "" when it showed everything.
std::string UnshownMessage(const std::string& path, const PaneSlots& slots, const Unshown& unshown,
                           TitleForm title);
// check's words for a finding about the image whose first 40 blocks are
// slots, to follow the file's name and the finding's offset; "here" is that
// offset.
std::string FindingLine(const Finding& finding, const PaneSlots& slots, TitleForm title);
std::string TooLargeMessage(const std::string& path, std::int32_t blockBytes);
std::string SaveFailedMessage(const std::string& path, const FileResult& result);
// Why a save would hide entries. title is the chain-ending entry's title as
// the front end shows it; hidden.line is its slot.
std::string HiddenEntriesText(const HiddenEntries& hidden, const std::string& title);
// The window's question before such a save.
std::string HiddenEntriesQuestion(const PaneSlots& slots, const HiddenEntries& hidden);
// Why the file a save replaces could not be kept.
std::string BackupFailedText(const std::string& path, const std::string& folder, int error);
// The window's question then.
std::string BackupFailedQuestion(const std::string& path, const std::string& folder, int error);
// Why a file was not taken as a block file, for a read that is not ok;
// imageHint says what to do with a whole image instead.
std::string BlockFileMessage(const std::string& path, const BlockFileRead& read,
                             std::string_view imageHint = "open it with Load instead");
// A block file that the copy's rule keeps out; windowText is its refusal.
std::string ImportRefusedMessage(const std::string& path, const char* windowText);
// The files of a drop of block files that were not imported with them.
std::string NotImportedMessage(const std::vector<std::string>& images,
                               const std::vector<std::string>& others);
// Backups of the image at path, kept in folder.
std::string NoBackupsMessage(const std::string& path, const std::string& folder);
std::string BackupFolderUnreadableMessage(const std::string& folder, int error);
// Why bytes read as a block file are not one, without a full stop; for a
// status other than Ok, CannotOpen and CannotRead.
std::string BlockFileReason(const BlockFileRead& read);
// What a save's question is about, as both front ends say it; title shows
// the titles of the destination's slots.
std::string SaveQuestionText(const SaveQuestion& question, const PaneSlots& slots, TitleForm title);
// The window's question: those facts and what Yes does.
std::string SaveQuestionAsked(const SaveQuestion& question, const PaneSlots& slots);
// Why a file of length bytes is not a whole image, without a full stop.
std::string NotWholeText(Wholeness whole, std::size_t length);
// Why a save ended without writing for a reason other than an answer; ""
// for Saved, Declined and WouldSave.
std::string SaveOutcomeMessage(const std::string& path, const SaveOutcome& outcome);
// An export refused: what is the entry as the front end names it, reason
// why import would not take it back; path "" before a file is chosen.
// An export of several into folder, where the files named are already:
// one question for them all.
std::string ExistingFilesQuestion(const std::string& folder, const std::vector<std::string>& names,
                                  std::size_t files);
// What an export of several did, once it is done.
std::string ExportedMessage(const std::string& folder, int written, int skipped);
// What an import did.
std::string ImportedMessage(int entries);
std::string ExportRefusedMessage(const std::string& what, const std::string& path,
                                 const std::string& reason);
std::string ExportOverItsImageMessage(const std::string& path);
std::string ExportOverAnOpenImageMessage(const std::string& path);
// Why an export ended without writing for a reason other than an answer;
// what names the entry as the front end does. "" for Written, WouldWrite,
// Declined and BackupFailed, which each front end says in its own way.
std::string ExportOutcomeMessage(const std::string& what, const std::string& path,
                                 const ExportOutcome& outcome);
// Why a restore into path failed at the image itself, or of a backup that
// may be another image's; "" for the other ends.
std::string RestoreOutcomeMessage(const std::string& path, const RestoreResult& result);
std::string SettingsFailedMessage(const std::string& settingsFile, const SettingResult& result);
// Several files given for one pane: the first is taken, the others are named.
std::string OneImageMessage(const std::string& taken, const std::vector<std::string>& others);
// Names given for a pane that are no file on this computer (web addresses).
std::string NotLocalMessage(const std::vector<std::string>& names);
// Asked before unsaved Destination edits would be lost; path is where Save
// writes them, "" when Save would first ask for a file.
std::string UnsavedEditsQuestion(const std::string& path);

// What the window did when the file a pane shows changed on disk.
enum class OutsideChange
{
    None,       // it holds what the pane read: nothing to say
    Reloaded,   // read into the pane again
    KeptEdits,  // the Destination's unsaved edits stay; Save asks about the file
    Gone,       // no file there now; the pane keeps what it read
    Unreadable, // what is there now cannot be read as an image
};
// The window's note of it, without a message box; name is the file's name
// as shown, reason why it cannot be read (Unreadable only).
std::string OutsideChangeNotice(OutsideChange change, const std::string& name,
                                const std::string& reason = {});

// How two images compare. A play-time difference, its sign dropped:
// "00:01:00 (3600 frames)".
std::string PlayTimeDifference(std::int64_t frames);
// One entry of image here against image there, as the names name them:
// "only in ...", "the same in both", "newer in ... by ...".
std::string StandingWords(const EntryStanding& s, const std::string& here,
                          const std::string& there);
// A Source line's mark against the Destination: the sentence that explains it.
std::string MarkText(const EntryStanding& s);
// Everything a line's mark says.
struct LineMark
{
    const EntryStanding* standing = nullptr; // against the other pane; none before it is there
    bool neverCopied = false;                // a CFG line
    std::vector<int> sameHere;  // lines of this pane that hold the save, when more than one
    std::vector<int> sameThere; // lines of the other pane that hold it, when more than one
};
// The words of a line of pane's mark: its standing against the other pane
// as MarkText says it, then the other lines that hold the same save. ""
// for a line with nothing to say.
std::string LineMarkText(const LineMark& mark, Pane pane);

// What each mark means, in the order a legend lists them.
enum class MarkKind
{
    New,
    Same,
    More,
    Less,
    Differs,
    Repeated,
    NeverCopied,
};
struct MarkMeaning
{
    MarkKind kind;
    const char* text;
};
std::vector<MarkMeaning> MarkLegend();
// Why Copy Newer left one entry out, without a full stop.
const char* NewerRefusalText(NewerRefusal refusal);
// What Copy Newer did with the source's entries.
std::string CopyNewerMessage(const CopyNewerResult& r, const PaneSlots& source, TitleForm title);
// The window's question when the file changed on disk, with Merge as a
// third answer; fileChanges, as ChangesText words them, what the file's
// entries did since Load ("" when not known).
std::string ChangedOnDiskMergeQuestion(const SaveQuestion& question, const PaneSlots& slots,
                                       const std::string& fileChanges = "");
// What a merge with the file at path took from it (fileChanges, as
// ChangesText words them; "" for none told) and did with the window's edits.
std::string MergedMessage(const std::string& path, const MergeResult& r, TitleForm title,
                          const std::string& fileChanges = "");
std::string MergeRefusedMessage(const std::string& path, const MergeResult& r);
// What changed from older to newer: `added "A"; removed "B"; "C" played
// 00:01:00 (3600 frames) more`; "no entry changed" when none did.
std::string ChangesText(const EntryChanges& c, const PaneSlots& older, const PaneSlots& newer,
                        TitleForm title);
// What one backup holds against what came after it (the next newer backup,
// or the image now), from the backup's side: `Against the image now: lacks
// "A", added later; holds "B", removed later; "C" has 00:01:00 (3600
// frames) less play time`; "" for a backup that cannot be compared.
std::string BackupAgainstLaterText(const StepChanges& step, const PaneSlots* older,
                                   const PaneSlots* newer, TitleForm title);
// What one of an image's backups changed into: the next newer backup, or
// the image now; "" for a backup that cannot be compared.
std::string BackupChangedText(const StepChanges& step, const PaneSlots* older,
                              const PaneSlots* newer, TitleForm title);

} // namespace tarnwick
