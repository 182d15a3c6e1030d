// The words of an image's backups: none kept, none to be made, one that is
// not whole, one that went or may be another image's.
#pragma once

#include "display/message_words.h"
#include "image/backups.h"
#include "image/save_image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick
{

// Backups of the image at path, kept in folder; elsewhere names the folders
// of backups of a file of the same name that are not the image's.
std::string NoBackupsMessage(const std::string& path, const std::string& folder,
                             const std::vector<std::string>& elsewhere = {});
std::string BackupFolderUnreadableMessage(const std::string& folder, int error);
// Why the file a save replaces could not be kept.
std::string BackupFailedText(const std::string& path, const std::string& folder, int error);
// The window's question then.
std::string BackupFailedQuestion(const std::string& path, const std::string& folder, int error);
// Why a file of length bytes is not a whole image, without a full stop.
std::string NotWholeText(Wholeness whole, std::size_t length);
// A restore into path of backup number, which another image may own.
std::string UnsureBackupMessage(const std::string& path, int number);
// A restore into path of backup, removed since it was listed.
std::string BackupGoneMessage(const std::string& path, const std::string& backup);

// The command line's words for backups and a restore. time is seconds since
// 1970, shown in UTC.
std::string BackupTimeText(std::int64_t time);
std::string NoBackupsText(const std::string& path, const std::string& folder,
                          const std::vector<std::string>& elsewhere = {});
std::string NoSuchBackupText(const std::string& path, const std::string& number,
                             const std::string& available);
std::string BackupFolderUnreadableText(const std::string& folder, int error);
std::string BackupUnreadableText(int number, const std::string& backup, int error);
// reason says why it is not, without a full stop.
std::string NotWholeBackupText(int number, const std::string& backup, const std::string& reason);
// Said of a backup whose bytes are no longer those it held when it was kept,
// without a full stop.
std::string ChangedSinceKeptText();
// The backups there are, for the line that says a number is not one of them.
std::string AvailableText(const BackupList& list);

} // namespace tarnwick
