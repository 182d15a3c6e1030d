// A file or folder named through a hold on it, for a program part that takes
// names as UTF-8 text when the name the system gave is not.
#pragma once

#include <string>

namespace tarnwick
{

class HeldPath
{
  public:
    HeldPath() = default;
    // Holds what path names now, without opening it for reading, so that an
    // unreadable file is held too.
    explicit HeldPath(const std::string& path);
    ~HeldPath();
    HeldPath(HeldPath&& other) noexcept;
    HeldPath& operator=(HeldPath&& other) noexcept;
    HeldPath(const HeldPath&) = delete;
    HeldPath& operator=(const HeldPath&) = delete;

    // A name, UTF-8 text, that leads to what is held for as long as it is
    // held; "" when nothing is: path is not there, or this system has no
    // such names.
    const std::string& name() const { return name_; }

  private:
    void Release();

    int handle_ = -1;
    std::string name_;
};

} // namespace tarnwick
