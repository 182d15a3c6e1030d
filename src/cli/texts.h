// The command line's own texts: what only it says. The window's words that
// it repeats come from display/messages.h.
#pragma once

#include "display/messages.h"
#include "edit/pane_edits.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::cli
{

// The text with its first letter in upper case, to open a sentence.
std::string Capitalised(std::string text);

// Naming an ENTRY. entries lists them as `1 "A", 2 "B"`.
std::string NoEntriesText(const std::string& path);
std::string NoLineText(const std::string& path, const std::string& name,
                       const std::string& entries);
std::string NoTitleText(const std::string& path, const std::string& name,
                        const std::string& entries);
std::string AmbiguousTitleText(const std::string& path, const std::string& name,
                               const std::string& lines);
std::string NamedTwiceText(const std::string& path, const std::string& entry);

// Refusals of a write. what is the thing refused, as `line 3 "CFG" of "a.sav"`.
std::string CopyRefusedText(const std::string& what, const std::string& dest, CopyRefusal refusal);
// What to do with a whole image given where a block file goes.
inline constexpr const char* kImageNotBlockHint = "copy entries from it with copy instead";

std::string KeptAsBackupText();

// What a command's --help says after its options: its exit statuses, and
// the fields of its JSON.
std::string CommandFooter(std::string_view command);

// Where the usage is told: the program's, or the command's when one is named.
std::string HelpText(const std::string& command);

std::string DryRunText();
std::string SavedText(const std::string& path, int entries);
std::string MoveHowText();
std::string ExportHowText();
std::string RestoreWhichText();
// A merge with nothing to bring over; newer when older copies were looked at
// too, leftAlone when some entries of source were left alone by rule.
std::string NothingToMergeText(const std::string& source, const std::string& dest, bool newer,
                               bool leftAlone);
// several when what names more than one entry.
// n entries moved together cannot start at line; last is the last they can.
std::string BlockPastTheEndText(const std::string& path, int n, int line, int last);
std::string NoMoveText(const std::string& what, const std::string& where, bool several = false);

} // namespace tarnwick::cli
