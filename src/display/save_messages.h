// The words of writing a file: a save's questions and refusals, an export's,
// a wait for another writer, and how any write's outcome is told.
#pragma once

#include "display/message_words.h"
#include "image/backups.h"
#include "image/block_file.h"
#include "image/locked_replace.h"
#include "image/save_conversation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick
{

inline constexpr const char* kOverwriteQuestion = "File already exists, do you wish to overwrite?";
// Save's overwrite question, naming the file it replaces.
std::string OverwriteQuestion(const std::string& path);

// Said once a writer has waited a second for the lock of held, a folder
// (or a file in a folder that cannot be read) another program holds.
std::string LockWaitMessage(const std::string& held);

std::string TooLargeMessage(const std::string& path, std::int32_t blockBytes);
std::string SaveFailedMessage(const std::string& path, const FileResult& result);
// Why a save would hide entries. title is the chain-ending entry's title as
// the front end shows it; hidden.line is its slot.
std::string HiddenEntriesText(const HiddenEntries& hidden, const std::string& title);
// What a save's question is about, as both front ends say it; title shows
// the titles of the destination's slots.
std::string SaveQuestionText(const SaveQuestion& question, const PaneSlots& slots, TitleForm title);
// The window's question: those facts and what Yes does.
std::string SaveQuestionAsked(const SaveQuestion& question, const PaneSlots& slots);
// Asked before unsaved Destination edits would be lost; path is where Save
// writes them, "" when Save would first ask for a file.
std::string UnsavedEditsQuestion(const std::string& path);

// An export of several into folder, where the files named are already:
// one question for them all.
std::string ExistingFilesQuestion(const std::string& folder, const std::vector<std::string>& names,
                                  std::size_t files);
// What an export of several did, once it is done.
std::string ExportedMessage(const std::string& folder, int written, int skipped);
// An export refused: what is the entry as the front end names it, reason
// why import would not take it back; path "" before a file is chosen.
std::string ExportRefusedMessage(const std::string& what, const std::string& path,
                                 const std::string& reason);
std::string ExportOverItsImageMessage(const std::string& path);
std::string ExportOverAnOpenImageMessage(const std::string& path);

// Which writer an outcome is of, for its words.
enum class Writing
{
    Save,
    Export,
    Restore,
    Setting,
};
// Which front end tells it.
enum class Front
{
    Window,
    Line, // the command line, whose flags answer the questions
};
// What the words of an outcome name besides the outcome itself.
struct Told
{
    Writing writing = Writing::Save;
    Front front = Front::Window;
    std::string path;   // the file the writer would replace
    std::string what;   // an export's entry, as the front end names it
    std::string folder; // the backup folder
    // The slots a question's titles are of, and how the front end shows a
    // title; none for a write of no entries.
    const PaneSlots* slots = nullptr;
    TitleForm title = &WindowTitle;
    // A restore's backup: as the user named it (a number, or a name in
    // backupName), the one chosen, and those there are.
    int backupNumber = 0;
    std::string backupName;
    Backup restored;
    const BackupList* available = nullptr;
};
// Why a write ended without writing, in the words of the front end that
// tells it; "" for one that wrote or would have, and for a question the
// window's user answered No.
std::string OutcomeMessage(const Told& told, const ReplaceOutcome& outcome);

// The command line's words for a write its flags did not let go ahead.
// A save refused for the reason of its question that --force answers; verb
// is "save" or "restore".
std::string SaveRefusedText(const std::string& path, const std::string& reason,
                            const std::string& verb = "save");
// reason says why no backup could be made; verb is "save", "restore" or
// "export".
std::string BackupRefusedText(const std::string& reason, const std::string& verb);
// export's refusals. what is the entry, as `line 2 "A" of "a.sav"`.
std::string ExportOverAFileText(const std::string& file);
// reason says that the file there is a save image.
std::string ExportOverAnImageText(const std::string& reason);

} // namespace tarnwick
