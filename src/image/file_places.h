// What stands under a name, where a file's folder is and what the file is
// called there, as both front ends ask before they read, write or name one.
#pragma once

#include "io/file_system.h"

#include <string>
#include <string_view>

namespace tarnwick
{

// Whether path names a regular file, a link followed.
bool IsRegularFile(const std::string& path, FileSystem& fs);
// Why path is no regular file, as an errno value: the error of looking at
// it, EISDIR for a folder, EINVAL for anything else.
int NotRegularReason(const std::string& path, FileSystem& fs);
// Whether anything at all stands under path.
bool NameTaken(const std::string& path, FileSystem& fs);
// Makes the folder that file is to be in, and those above it, as the user's
// defaults allow; whatever still goes wrong shows when the file is written.
void MakeFolderFor(const std::string& file, FileSystem& fs);

// The folder path is in, with its last separator; "" for a bare name.
std::string FolderOfFile(std::string_view path);
// The name of path within its folder.
std::string FileNameOf(std::string_view path);
// folder with a separator at its end, so that a name put after it is a path
// inside it.
std::string FolderPrefix(std::string folder);

} // namespace tarnwick
