// What the tests need that differs between the systems they run on, and the
// reasons a test cannot hold on one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test
{

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Why a test is skipped on Windows.
inline constexpr std::string_view kNoFifos = "Windows folders hold no named pipes (FIFOs)";
inline constexpr std::string_view kNoModes =
    "Windows has no POSIX permission bits, only the read-only attribute";
inline constexpr std::string_view kNoOwners =
    "Windows files have no POSIX owner, group or set-id bits, and no fork to save as another user";
inline constexpr std::string_view kNoSymlinks =
    "MinGW's std::filesystem cannot make symbolic links, and Wine makes none";
inline constexpr std::string_view kNoUnreadableFiles =
    "a Windows file cannot be made unreadable to its owner without access lists";
inline constexpr std::string_view kNoRawArguments =
    "a Windows command line is UTF-16 text and carries no bytes that are not UTF-8";
inline constexpr std::string_view kNoRawNames =
    "Windows file names are UTF-16 text: none holds bytes that are not UTF-8";
inline constexpr std::string_view kNoFork =
    "Windows has no fork: the saving child would have to be a program of its own";
inline constexpr std::string_view kNoLimits =
    "Windows has no resource limits to make opening or writing a file fail";
inline constexpr std::string_view kNoProc = "Windows has no /proc with unreadable files in it";
inline constexpr std::string_view kNoSecondNames =
    "Windows keeps no file under a second name: every backup there is a copy";
inline constexpr std::string_view kNoSwap =
    "Windows cannot swap two files in one step: the cases without the swap take its road";

// The variables the program's configuration and state folders follow.
#ifdef _WIN32
inline constexpr const char* kConfigHomeVariable = "APPDATA";
inline constexpr const char* kStateHomeVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kConfigHomeVariable = "XDG_CONFIG_HOME";
inline constexpr const char* kStateHomeVariable = "XDG_STATE_HOME";
#endif

// Sets the umask for the life of the object; Windows has none.
class UmaskGuard
{
  public:
    explicit UmaskGuard(unsigned mask);
    ~UmaskGuard();
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

  private:
    unsigned old_ = 0;
};

// Sets an environment variable, or removes it for nullptr.
void SetEnv(const char* name, const char* value);

// path with each '/' written as this system's separator.
std::string Native(std::string_view path);

// Makes a named pipe; errno, ENOSYS where there are none.
int MakeFifo(const std::string& path);

struct ProgramRun
{
    bool started = false;
    int code = -1; // the exit code; -1 when it did not exit by itself
};

// Runs program with args, standard input empty, standard output and error
// into the files outPath and errPath.
ProgramRun RunWithOutput(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outPath, const std::string& errPath);

} // namespace tarnwick::test
