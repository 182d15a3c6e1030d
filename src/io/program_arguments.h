// The process's arguments and standard streams.
#pragma once

#include <string>
#include <vector>

namespace tarnwick
{

// The program's arguments after its name, as UTF-8. On Windows they come
// from the wide command line, since argv holds them in the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard output and error take bytes as they are: on Windows no "\n"
// becomes "\r\n".
void UseBinaryStandardOutput();

} // namespace tarnwick
