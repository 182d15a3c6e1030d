// The process's arguments on POSIX systems: argv is already the bytes of
// each name, and the shell has expanded the wildcards.
#include "io/program_arguments.h"

namespace tarnwick
{

ProgramLine ReadProgramLine(int argc, char** argv)
{
    return {{argv + (argc > 0 ? 1 : 0), argv + argc}, {}};
}

void UseBinaryStandardOutput() {}

} // namespace tarnwick
