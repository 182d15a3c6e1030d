#include "display/backup_messages.h"

#include "image/backups.h"
#include "io/paths.h"

namespace tarnwick
{

std::string NoBackupsMessage(const std::string& path, const std::string& folder)
{
    return QuotedName(path) + " has no backups in " + QuotedName(folder) + ".";
}

std::string BackupFolderUnreadableMessage(const std::string& folder, int error)
{
    return "Could not read the backup folder " + QuotedName(folder) + ": " + ErrorReason(error) +
           ".";
}

std::string BackupFailedText(const std::string& path, const std::string& folder, int error)
{
    return "Could not keep a backup of " + QuotedName(path) + " in the backup folder " +
           QuotedName(folder) + ": " + WriteReason(error) + ".";
}

std::string BackupFailedQuestion(const std::string& path, const std::string& folder, int error)
{
    return BackupFailedText(path, folder, error) + " Save without a backup?";
}

std::string NotWholeText(Wholeness whole, std::size_t length)
{
    switch (whole)
    {
    case Wholeness::WrongLength:
        return "it is " + std::to_string(length) + " bytes long, not " + std::to_string(kImageSize);
    case Wholeness::NoMagic:
        return "it does not begin with D7 31 A7 57";
    case Wholeness::BodyCut:
        return "it ends inside the body of an entry";
    case Wholeness::Whole:
        break;
    }
    return {};
}

std::string UnsureBackupMessage(const std::string& path, int number)
{
    return "Could not restore backup " + std::to_string(number) + " of " + QuotedName(path) +
           ": it was made by an older Tarnwick, whose names another image of the same name "
           "shares, so it cannot be told which image it belongs to. Nothing was written.";
}

std::string BackupGoneMessage(const std::string& path, const std::string& backup)
{
    return "Could not restore " + QuotedName(backup) + " to " + QuotedName(path) +
           ": that backup is no longer there. It was removed after it was listed, perhaps by a "
           "save, which keeps only the " +
           std::to_string(kBackupsKept) + " newest. Nothing was written.";
}

} // namespace tarnwick
