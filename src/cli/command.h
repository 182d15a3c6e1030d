// The commands and how the program finds them: a new command is one more
// file with its Setup and one more row in Commands().
#pragma once

#include "cli/context.h"
#include "cli/options.h"

#include <functional>
#include <span>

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
    Run (*setup)(Options& sub);
    // What the usage line adds after the arguments and required options.
    const char* needs = "";
};

std::span<const Command> Commands();

Run SetupList(Options& sub);
Run SetupShow(Options& sub);
Run SetupCopy(Options& sub);
Run SetupImport(Options& sub);
Run SetupDelete(Options& sub);
Run SetupMove(Options& sub);
Run SetupExport(Options& sub);
Run SetupCheck(Options& sub);
Run SetupBackups(Options& sub);
Run SetupRestore(Options& sub);
Run SetupDiff(Options& sub);
Run SetupMerge(Options& sub);

} // namespace tarnwick::cli
