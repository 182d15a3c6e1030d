// Held through an O_PATH descriptor, named under /proc: a name there leads
// to the file itself, whatever bytes its own name holds.
#include "io/held_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace tarnwick
{

HeldPath::HeldPath(const std::string& path) : handle_(::open(path.c_str(), O_PATH | O_CLOEXEC))
{
    if (handle_ >= 0)
        name_ = "/proc/self/fd/" + std::to_string(handle_);
}

HeldPath::~HeldPath()
{
    Release();
}

HeldPath::HeldPath(HeldPath&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), name_(std::move(other.name_))
{
    other.name_.clear();
}

HeldPath& HeldPath::operator=(HeldPath&& other) noexcept
{
    if (this != &other)
    {
        Release();
        handle_ = std::exchange(other.handle_, -1);
        name_ = std::move(other.name_);
        other.name_.clear();
    }
    return *this;
}

void HeldPath::Release()
{
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
    name_.clear();
}

} // namespace tarnwick
