// The command line's entry: every command, callable in-process.
#pragma once

#include "io/file_system.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tarnwick::cli
{

// What a run ends with.
enum ExitCode : int
{
    kDone = 0,
    kRefused = 1,   // a limit, "CFG", the capacity, or check found something
    kUsage = 2,     // the command line itself is wrong
    kFileError = 3, // a file could not be read or written
};

inline constexpr const char* kProgramName = "tarnwick-cli";

// Runs one command line, given without the program's name. Results go to
// out, messages to err; no exception leaves it.
int RunCli(std::vector<std::string> args, std::ostream& out, std::ostream& err,
           FileSystem& fs = RealFileSystem());

} // namespace tarnwick::cli
