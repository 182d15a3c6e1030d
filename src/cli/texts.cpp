/*
 * Builds the sentences the command line prints about entries, saves, merges and moves, and the
 * closing part of each command's help. The functions share no state and print nothing: they take
 * names, numbers and ready-made lists and return a string. Paths and titles are quoted here
 * through QuotedName, while lists such as entries and lines arrive already formatted and go in as
 * they are. Capitalised opens a sentence that starts with a caller's words, HelpText closes the
 * usage hints, and CommandFooter joins pieces of text that several commands share.
 */
#include "cli/texts.h"

#include "cli/cli.h"
#include "cli/images.h"
#include "display/messages.h"
#include "image/slot_table.h"

namespace tarnwick::cli
{

std::string Capitalised(std::string text)
{
    // Only the letters a to z are changed, so a text that opens with a digit or a quote stays as
    // it is. The test for empty must come first, since there is no first letter to look at then.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string NoEntriesText(const std::string& path)
{
    return QuotedName(path) + " has no entries.";
}

std::string NoLineText(const std::string& path, const std::string& name, const std::string& entries)
{
    return QuotedName(path) + " has no line " + name + "; its entries are " + entries + ".";
}

std::string NoTitleText(const std::string& path, const std::string& name,
                        const std::string& entries)
{
    return QuotedName(path) + " has no entry titled " + QuotedName(name) + "; its entries are " +
           entries + ".";
}

// The wording is plural, so lines should list two or more, as in "2, 5".
std::string AmbiguousTitleText(const std::string& path, const std::string& name,
                               const std::string& lines)
{
    return QuotedName(name) + " is the title of lines " + lines + " of " + QuotedName(path) +
           "; name one by its line number.";
}

std::string NamedTwiceText(const std::string& path, const std::string& entry)
{
    return Capitalised(entry) + " of " + QuotedName(path) + " is named twice.";
}

// Fits only after a save that replaced a file and kept it; for a new file there would be no backup
// to speak of.
std::string KeptAsBackupText()
{
    return "The file it replaced is now backup 1.";
}

std::string CopyRefusedText(const std::string& what, const std::string& dest, CopyRefusal refusal)
{
    // Every refusal other than Cfg gets the limit's words, so a new kind of CopyRefusal needs its
    // own case here. Both rules stand between a colon and a full stop and must read well there.
    return "Could not put " + what + " into " + QuotedName(dest) + ": " +
           (refusal == CopyRefusal::Cfg ? kCfgRule : kLimitRule) + ". Nothing was written.";
}

namespace
{

// Has no heading of its own: it follows a text that has already opened with "Exit status:" and
// given statuses 0 and, where there is one, 1. The numbers are plain text, so a changed exit code
// has to be changed here by hand.
constexpr const char* kUsageAndFileStatus =
    "  2  the command line is wrong, or an ENTRY names no entry\n"
    "  3  a file could not be read or written\n";

// The footer's opening for commands that CommandFooter does not name. The limit of 40 is spelled
// out here and again in the list and merge texts, so these must change together.
constexpr const char* kWriteStatus =
    "Exit status:\n"
    "  0  done, or a dry run that would be\n"
    "  1  refused: the 40-entry limit, \"CFG\", the capacity, a save that would lose something "
    "without --force, an image that changed while it was written\n";

// Shared by list and show so that both name the same fields. It ends without a full stop because
// list sets it inside brackets and show ends the sentence itself.
constexpr const char* kEntryFields =
    "line, title, title_hex, type, type_name, size, frames, play_time, checksum, extra, "
    "body_bytes";

// Added for list, check and backups, as the last line after their own fields.
constexpr const char* kSeveralImages =
    "With several images or --json-lines, each object also has image, or error instead of the "
    "rest for an image that could not be read.\n";

} // namespace

// An unknown or new command is not an error here: it falls to the last branch and gets the
// statuses of a write, without a JSON part. A command with other statuses, or with JSON to
// describe, needs a branch of its own.
std::string CommandFooter(std::string_view command)
{
    // Each branch starts from a std::string because two plain literals or pointers cannot be
    // joined with +; the pieces after it are then appended from left to right.
    std::string text;
    if (command == "list")
        text = std::string("Exit status:\n"
                           "  0  listed\n"
                           "  1  a file does not begin as a save image (what the reader finds "
                           "in it is listed)\n") +
               kUsageAndFileStatus + "\nJSON: entries (each: " + kEntryFields +
               "), free_space, used_space, used_percent, free_slots, magic, not_loaded "
               "(more_than_40_from, after_chain_end, body_cut_short, not_zero_after_chain_end, "
               "past_image_end).\n" +
               kSeveralImages;
    else if (command == "show")
        text = std::string("Exit status:\n  0  shown\n") + kUsageAndFileStatus +
               "\nJSON: " + kEntryFields + ".\n";
    else if (command == "check")
        text = std::string("Exit status:\n"
                           "  0  every image is clean\n"
                           "  1  something unusual was found\n") +
               kUsageAndFileStatus +
               "\nJSON: length, magic, entry_count, clean, findings (each: kind, offset, text, "
               "and its kind's own: bytes, line, block, body_bytes_there, body_bytes, blocks, "
               "at_least, bytes_there, zeros).\n" +
               kSeveralImages;
    else if (command == "backups")
        text = std::string("Exit status:\n  0  listed\n") + kUsageAndFileStatus +
               "\nJSON: folder, backups (each: number, time, time_utc, file, entry_count, "
               "whole, entries, changes: against, added, removed, changed).\n" +
               kSeveralImages;
    else if (command == "diff")
        text = std::string("Exit status:\n"
                           "  0  both images hold the same saves\n"
                           "  1  they differ\n") +
               kUsageAndFileStatus +
               "\nJSON: a, b, entries (each: title, type, status, a, b, frames_difference).\n";
    else if (command == "merge")
        text = std::string("Exit status:\n"
                           "  0  everything it may bring over was brought over (a \"CFG\", "
                           "never copied, is left alone), or a dry run that would be\n"
                           "  1  an entry was refused (the 40-entry limit, no room), or the save "
                           "was\n") +
               kUsageAndFileStatus +
               "\nJSON: source, dest, dry_run, written, created, copied, replaced, left_alone, "
               "refused (each: source_line, title, type, and dest_line, frames_difference or "
               "reason).\n";
    else if (command == "export")
        text = std::string("Exit status:\n"
                           "  0  written, or a dry run that would be\n"
                           "  1  refused: a file there without --force, an entry import would "
                           "not take back; with several entries, nothing is written when any "
                           "is refused\n") +
               kUsageAndFileStatus;
    else if (command == "restore")
        text = std::string("Exit status:\n"
                           "  0  restored, or a dry run that would be\n"
                           "  1  refused: a backup that is not a whole image without --force, "
                           "one that is gone\n") +
               kUsageAndFileStatus;
    else
        text = std::string(kWriteStatus) + kUsageAndFileStatus;
    return text;
}

std::string HelpText(const std::string& command)
{
    // The space belongs to the command's name, so an empty command leaves a single space before
    // --help.
    return "See \"" + std::string(kProgramName) + (command.empty() ? "" : " " + command) +
           " --help\".";
}

std::string DryRunText()
{
    return "Dry run: nothing was written.";
}

std::string SavedText(const std::string& path, int entries)
{
    // Only 1 takes the singular; 0 reads "0 entries."
    return "Saved " + QuotedName(path) + " with " + std::to_string(entries) +
           (entries == 1 ? " entry." : " entries.");
}

std::string NothingToMergeText(const std::string& source, const std::string& dest, bool newer,
                               bool leftAlone)
{
    // The two flags are independent. With both set it says that dest holds every other entry of
    // source with as much play time or more; with neither, simply every entry.
    return QuotedName(dest) + " already holds every " + (leftAlone ? "other " : "") + "entry of " +
           QuotedName(source) + (newer ? " with as much play time or more" : "") +
           "; nothing was written.";
}

std::string MoveHowText()
{
    // The option names are spelled out in this text and the next two, so renaming an option means
    // changing them too.
    return "move needs one of --up, --down or --to LINE. " + HelpText("move");
}

std::string ExportHowText()
{
    return "export takes IMAGE ENTRY FILE, or IMAGE ENTRY... --to FOLDER. " + HelpText("export");
}

std::string RestoreWhichText()
{
    return "restore takes NUMBER or --named BACKUP, not both. " + HelpText("restore");
}

std::string BlockPastTheEndText(const std::string& path, int n, int line, int last)
{
    return std::to_string(n) + " entries of " + QuotedName(path) +
           " cannot stand together from line " + std::to_string(line) +
           "; the last line they can start at is " + std::to_string(last) + ".";
}

std::string NoMoveText(const std::string& what, const std::string& where, bool several)
{
    // several only picks the verb; what must already be worded for one entry or for more.
    return Capitalised(what) + (several ? " are already " : " is already ") + where +
           "; nothing was changed.";
}

} // namespace tarnwick::cli
