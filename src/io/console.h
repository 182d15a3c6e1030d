// Standard output and error as their reader expects them: the program's text
// is UTF-8, which a file or a pipe takes byte for byte. A Windows console
// shows bytes through its code page (437 or 850 unless set otherwise), so
// there the text goes out as UTF-16 through the console's own call.
#pragma once

#include <memory>

namespace tarnwick
{

// While it lives, std::cout and std::cerr write to a console as the console
// expects; on POSIX, and to a file or a pipe, they stay as they are. Made
// after UseBinaryStandardOutput; its end flushes what is left.
class ConsoleStreams
{
  public:
    ConsoleStreams();
    ~ConsoleStreams();
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

    struct Parts;

  private:
    std::unique_ptr<Parts> parts_;
};

// A Windows program without a console of its own, as the window is, writes
// its answers to --help and --version to the console it was started from,
// when there is one and its output was not sent elsewhere; while the object
// lives, that console takes UTF-8. Nothing on POSIX.
class ParentConsole
{
  public:
    ParentConsole();
    ~ParentConsole();
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;

  private:
    unsigned int oldCodePage_ = 0;
};

} // namespace tarnwick
