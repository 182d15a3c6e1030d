#include "cli/cli.h"
#include "io/program_arguments.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args = tarnwick::ProgramArguments(argc, argv);
    // Output is the same bytes on every system, lines ending in "\n".
    tarnwick::UseBinaryStandardOutput();
    int code = tarnwick::cli::RunCli(std::move(args), std::cout, std::cerr);
    std::cout.flush();
    // Results that never reached their reader are no success.
    if (!std::cout && code == tarnwick::cli::kDone)
    {
        std::cerr << tarnwick::cli::kProgramName << ": could not write to standard output\n";
        code = tarnwick::cli::kFileError;
    }
    return code;
}
