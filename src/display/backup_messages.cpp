/*
 * Puts an image's backups into words: that there are none, which there are, and why one could not
 * be made, read or restored. The functions hold no state and do no file work; callers hand in
 * paths, backup numbers and error codes and get a string back. Some return a full sentence and
 * some a fragment without a full stop, and the fragments are made to fit inside the sentences.
 * NotWholeText, for example, gives a reason that NotWholeBackupText can place after its colon, and
 * AvailableText gives the list that ends NoSuchBackupText.
 */
#include "display/backup_messages.h"

#include "image/backups.h"
#include "io/paths.h"
#include "io/utc_time.h"

#include <cstdio>

namespace tarnwick
{

std::string NoBackupsMessage(const std::string& path, const std::string& folder,
                             const std::vector<std::string>& elsewhere)
{
    std::string text = QuotedName(path) + " has no backups in " + QuotedName(folder);
    // The folders elsewhere are added to the same sentence, so the full stop waits until the end.
    if (!elsewhere.empty())
    {
        text += "; backups of a file of the same name elsewhere: ";
        for (std::size_t i = 0; i < elsewhere.size(); ++i)
            text += (i == 0 ? "" : ", ") + QuotedName(elsewhere[i]);
    }
    return text + ".";
}

std::string BackupFolderUnreadableMessage(const std::string& folder, int error)
{
    return "Could not read the backup folder " + QuotedName(folder) + ": " + ErrorReason(error) +
           ".";
}

std::string BackupFailedText(const std::string& path, const std::string& folder, int error)
{
    // The reason comes from WriteReason, as keeping a backup is a write; the messages about
    // reading use ErrorReason.
    return "Could not keep a backup of " + QuotedName(path) + " in the backup folder " +
           QuotedName(folder) + ": " + WriteReason(error) + ".";
}

std::string BackupFailedQuestion(const std::string& path, const std::string& folder, int error)
{
    return BackupFailedText(path, folder, error) + " Save without a backup?";
}

std::string NotWholeText(Wholeness whole, std::size_t length)
{
    // There is no default, so a compiler can warn when a new Wholeness has no words here. length
    // matters only for WrongLength.
    switch (whole)
    {
    case Wholeness::WrongLength:
        return "it is " + std::to_string(length) + " bytes long, not " + std::to_string(kImageSize);
    case Wholeness::NoMagic:
        return "it does not begin with D7 31 A7 57";
    case Wholeness::BodyCut:
        return "it ends inside the body of an entry";
    case Wholeness::Whole:
        // A whole image has no reason to give and yields an empty text, so look at whole before
        // building a sentence around the result.
        break;
    }
    return {};
}

std::string ChangedSinceKeptText()
{
    return "changed since it was kept";
}

std::string UnsureBackupMessage(const std::string& path, int number)
{
    return "Could not restore backup " + std::to_string(number) + " of " + QuotedName(path) +
           ": it was made by an older Tarnwick, whose names another image of the same name "
           "shares, so it cannot be told which image it belongs to. Nothing was written.";
}

std::string BackupGoneMessage(const std::string& path, const std::string& backup)
{
    // The number kept is taken from kBackupsKept, so this text follows when that changes.
    return "Could not restore " + QuotedName(backup) + " to " + QuotedName(path) +
           ": that backup is no longer there. It was removed after it was listed, perhaps by a "
           "save, which keeps only the " +
           std::to_string(kBackupsKept) + " newest. Nothing was written.";
}

std::string BackupTimeText(std::int64_t time)
{
    const UtcTime utc = UtcOf(time);
    // Ample for the usual 23 characters: a time of 0 gives "1970-01-01 00:00:00 UTC". snprintf is
    // told the size and would cut a longer text short instead of writing past the end.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", utc.year, utc.month,
                  utc.day, utc.hour, utc.minute, utc.second);
    return text;
}

std::string NoBackupsText(const std::string& path, const std::string& folder,
                          const std::vector<std::string>& elsewhere)
{
    // Passed straight on, so the command line and the window say the same.
    return NoBackupsMessage(path, folder, elsewhere);
}

std::string NoSuchBackupText(const std::string& path, const std::string& number,
                             const std::string& available)
{
    // number is text and goes in unquoted. available should name at least one backup, or the
    // sentence ends with nothing after "are"; NoBackupsText serves when there are none.
    return QuotedName(path) + " has no backup " + number + "; its backups are " + available + ".";
}

std::string BackupFolderUnreadableText(const std::string& folder, int error)
{
    return "Could not read the backup folder " + QuotedName(folder) + ": " + ErrorReason(error) +
           ".";
}

std::string BackupUnreadableText(int number, const std::string& backup, int error)
{
    return "Could not read backup " + std::to_string(number) + ", " + QuotedName(backup) + ": " +
           ErrorReason(error) + ". Nothing was written.";
}

std::string NotWholeBackupText(int number, const std::string& backup, const std::string& reason)
{
    return "Backup " + std::to_string(number) + ", " + QuotedName(backup) +
           ", is not a whole image: " + reason +
           ". Nothing was written; give --force to restore it anyway.";
}

// The backups there are, for the line that says a number is not one of them.
std::string AvailableText(const BackupList& list)
{
    // Keeps the list's own order and stays empty for an empty list. Backups 1 and 2 with times
    // 86400 and 0 give "1 (1970-01-02 00:00:00 UTC), 2 (1970-01-01 00:00:00 UTC)".
    std::string text;
    for (const Backup& b : list.backups)
        text += (text.empty() ? "" : ", ") + std::to_string(b.number) + " (" +
                BackupTimeText(b.time) + ")";
    return text;
}

} // namespace tarnwick
