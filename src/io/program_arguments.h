// The process's arguments and standard streams.
#pragma once

#include <string>
#include <vector>

namespace tarnwick
{

struct ProgramLine
{
    // The arguments after the program's name, as UTF-8.
    std::vector<std::string> args;
    // Wildcard patterns that named no file, as typed; never on POSIX, where
    // the shell expands them.
    std::vector<std::string> unmatched;
};

// On Windows the arguments come from the wide command line, since argv holds
// them in the ANSI code page, and their wildcards are expanded here.
ProgramLine ReadProgramLine(int argc, char** argv);
// Standard output and error take bytes as they are: on Windows no "\n"
// becomes "\r\n".
void UseBinaryStandardOutput();

} // namespace tarnwick
