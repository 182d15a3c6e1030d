// Paths on POSIX systems, whose names are bytes compared as they are.
#include "io/paths.h"

namespace tarnwick
{

std::string PathKey(std::string_view path)
{
    return std::string(path);
}

} // namespace tarnwick
