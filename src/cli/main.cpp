#include "cli/cli.h"
#include "display/messages.h"
#include "io/console.h"
#include "io/program_arguments.h"

#include <iostream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    tarnwick::ProgramLine line = tarnwick::ReadProgramLine(argc, argv);
    // Output is the same bytes on every system, lines ending in "\n".
    tarnwick::UseBinaryStandardOutput();
    // A console is given the words, not the bytes, on Windows.
    const tarnwick::ConsoleStreams console;
    // A pattern that names no file does nothing, as no file would.
    for (const std::string& pattern : line.unmatched)
        std::cerr << tarnwick::cli::kProgramName << ": no file matches "
                  << tarnwick::QuotedName(pattern) << '\n';
    if (!line.unmatched.empty())
        return tarnwick::cli::kFileError;
    int code = tarnwick::cli::RunCli(std::move(line.args), std::cout, std::cerr);
    std::cout.flush();
    // Results that never reached their reader are no success.
    if (!std::cout && code == tarnwick::cli::kDone)
    {
        std::cerr << tarnwick::cli::kProgramName << ": could not write to standard output\n";
        code = tarnwick::cli::kFileError;
    }
    return code;
}
