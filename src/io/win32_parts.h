// What each of the Windows files shares: UTF-16 paths, errno values for the
// system's errors, handles closed on every road out. Not for use above the
// file layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::detail
{

std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);

// The system's error as the errno value the messages know.
int ErrnoOf(DWORD error);
int LastErrno();

// Why path could not be found: "a\x.sav" where a is a file is ENOTDIR, as
// on POSIX; anything else as the system said.
int MissingReason(const std::string& path, DWORD error);

class Handle
{
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle()
    {
        if (ok())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE h_;
};

// Opens what path names for looking only, links followed; folders too.
Handle OpenToLook(const std::string& path);

// Whether another program has the file at path open, so that it can be
// neither replaced nor renamed over.
bool HeldByAnother(const std::string& path);

} // namespace tarnwick::detail
