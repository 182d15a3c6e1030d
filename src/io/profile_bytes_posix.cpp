// Settings text on POSIX systems: UTF-8, as everywhere else.
#include "io/profile_bytes.h"

namespace tarnwick
{

std::string ToProfileBytes(std::string_view utf8)
{
    return std::string(utf8);
}

std::string FromProfileBytes(std::string_view bytes)
{
    return std::string(bytes);
}

} // namespace tarnwick
