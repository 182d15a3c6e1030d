// What every command runs with: its two streams and the file system.
#pragma once

#include "cli/cli.h"

#include <ostream>
#include <string>

namespace tarnwick::cli
{

struct Context
{
    std::ostream& out; // results only, so they can be piped
    std::ostream& err; // one line per message
    FileSystem& fs;

    // Shows message on err and returns code, for `return ctx.Fail(...)`.
    int Fail(int code, const std::string& message) const
    {
        Warn(message);
        return code;
    }
    void Warn(const std::string& message) const { err << kProgramName << ": " << message << '\n'; }
};

} // namespace tarnwick::cli
