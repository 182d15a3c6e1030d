// The words of writing a file: a save's questions and refusals, an export's,
// a wait for another writer, and how any write's outcome is told.
#pragma once

#include "display/message_words.h"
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
struct Told
{
    Writing writing = Writing::Save;
    std::string path;     // the file the writer would replace
    std::string what;     // an export's entry, as the front end names it
    int backupNumber = 0; // a restore's chosen backup
};
// Why a write ended without writing for a reason other than an answer. ""
// for Written, WouldWrite and Declined, which each front end says in its own
// way, and for the restore's refusals and failures of the backup it chose,
// which the command line says with the backups it lists.
std::string OutcomeMessage(const Told& told, const ReplaceOutcome& outcome);

} // namespace tarnwick
