// The process's arguments on POSIX systems: argv is already the bytes of each name.
#include "io/program_arguments.h"

namespace tarnwick
{

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

void UseBinaryStandardOutput() {}

} // namespace tarnwick
