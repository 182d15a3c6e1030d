// What the portable file code and each system's calls share; not for use
// above the file layer.
#pragma once

#include "io/file_system.h"
#include "io/read_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::detail
{

inline constexpr int kTempNameTries = 100;

// Whether a replace on a file system without second names moves the old
// file aside before the new one goes in. Not on Windows, which refuses to
// move a file another program has open, where a rename over it says that
// the file is in use.
#ifdef _WIN32
inline constexpr bool kRenameAsideWithoutLinks = false;
#else
inline constexpr bool kRenameAsideWithoutLinks = true;
#endif

// The folder to create the new file in and to flush: "." for a bare name.
std::string ParentDir(const std::string& path);
// name inside folder dir, with a separator between them where needed.
std::string InFolder(const std::string& dir, const std::string& name);
// The last component of a path.
std::string_view BaseName(std::string_view path);

// Up to limit bytes from the start of the regular file at path; whole: a
// file longer than limit is not read at all (EFBIG).
FileBytes ReadBytes(const std::string& path, std::size_t limit, bool whole);

// Whether this user may make files in the existing folder; 0 or errno.
int CanCreateIn(const std::string& folder);

struct DiskSpace
{
    std::uint64_t free = 0;  // bytes this user may still take
    std::uint64_t block = 0; // the unit the disk hands them out in
};
// The room on the disk that holds folder; none when the system does not say.
std::optional<DiskSpace> SpaceOf(const std::string& folder);

// The random part of temporary names, seeded when the first is asked for, so
// that a command that only reads never seeds it. A name taken is tried again
// under another tag, so the tags need to differ, not to be secret: a small
// generator serves, where a large one costs more to start than a save's
// names are worth.
class TempTags
{
  public:
    std::string Next();

  private:
    std::optional<std::uint64_t> state_;
};

} // namespace tarnwick::detail
