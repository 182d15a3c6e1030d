// What a path names, and making folders.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick
{

// What a path names.
enum class FileKind
{
    Missing,
    Regular,
    Folder,
    Other, // a pipe, socket, device, or on Windows a hidden or system file
};

enum class Links
{
    Follow, // what the link leads to
    Keep,   // the link itself, which counts as Other
};

struct FileStatus
{
    FileKind kind = FileKind::Missing;
    int error = 0;     // errno of looking; ENOENT when Missing
    bool mine = false; // this user owns it (on Windows, any file that is there)
};

FileStatus StatusOf(const std::string& path, Links links = Links::Follow);

enum class FolderAccess
{
    Shared,  // as the user's defaults allow
    Private, // for the user alone
};

// Makes folder and any folders above it that are missing; 0 or errno
// (ENOTDIR when something other than a folder has the name). Private: the
// folder, and every folder made on the way to it, must be this user's alone
// (PrivateFolderError), even one that was there already.
int MakeFolders(const std::string& folder, FolderAccess access);

// 0 when the existing folder (a link followed) is this user's own and no one
// else may write it; kFolderNotYours, kFolderOpenToOthers, or errno. Always 0
// on Windows, whose folders have no POSIX owner.
int PrivateFolderError(const std::string& folder);

// 0 when every folder above folder that is there, up to the user's home or
// the first folder of root's, is this user's or root's and writable by no
// one else, or is sticky (whose files only their owners may move, as /tmp);
// else kFolderNotYours or kFolderOpenToOthers for folder itself,
// kFolderAboveNotYours or kFolderAboveOpenToOthers for one above it, and
// refused, when given, names that folder. Another user who may move a folder on the way could put
// a folder or a link of theirs in its place. Always 0 on Windows.
int FolderChainError(const std::string& folder, std::string* refused = nullptr);

// Whether a file of this user's in folder can only have been put there by
// this user (or, for a sticky folder, the folder's owner): the folder is
// this user's or root's and no one else may write it, or it is sticky.
// Always true on Windows.
bool KeepsFilesToOwners(const std::string& folder);

// 0 when a file of size bytes could be made in folder now, or in the folders
// that would be made above it where it is missing; else the errno that
// making it would most likely meet. Nothing is made.
int CanCreateFileIn(const std::string& folder, std::size_t size);

} // namespace tarnwick
