// The commands and how the program finds them: a new command is one more
// file with its Setup and one more row in Commands().
#pragma once

#include "cli/context.h"

#include <functional>
#include <span>

namespace CLI
{
class App;
}

namespace tarnwick::cli
{

// Runs a command whose arguments have been parsed.
using Run = std::function<int(Context&)>;

struct Command
{
    const char* name;
    const char* summary;
    // Adds the command's arguments and options to its subcommand; the Run
    // it returns reads them once the line is parsed.
    Run (*setup)(CLI::App& sub);
    // What the usage line adds after the arguments and required options.
    const char* needs = "";
};

std::span<const Command> Commands();

Run SetupList(CLI::App& sub);
Run SetupShow(CLI::App& sub);
Run SetupCopy(CLI::App& sub);
Run SetupImport(CLI::App& sub);
Run SetupDelete(CLI::App& sub);
Run SetupMove(CLI::App& sub);
Run SetupExport(CLI::App& sub);
Run SetupCheck(CLI::App& sub);
Run SetupBackups(CLI::App& sub);
Run SetupRestore(CLI::App& sub);
Run SetupDiff(CLI::App& sub);
Run SetupMerge(CLI::App& sub);

} // namespace tarnwick::cli
