// Windows names are UTF-16, which every part of the program takes as UTF-8
// text: no name needs a hold, so none is made.
#include "io/held_path.h"

#include <utility>

namespace tarnwick
{

HeldPath::HeldPath(const std::string&) {}

HeldPath::~HeldPath() = default;

HeldPath::HeldPath(HeldPath&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), name_(std::move(other.name_))
{
}

HeldPath& HeldPath::operator=(HeldPath&& other) noexcept
{
    handle_ = std::exchange(other.handle_, -1);
    name_ = std::move(other.name_);
    return *this;
}

void HeldPath::Release() {}

} // namespace tarnwick
