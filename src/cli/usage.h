// What a command line may hold: the words before the command's name, each
// command's arguments and options checked before the parser takes them, and
// the usage line that --help prints.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::cli
{

// Where the command's name is in the line: the first word that is neither an
// option nor the value of an option that takes one (valueOptions, such as
// "--to"). Nothing after "--" is looked at; nullopt when there is none.
std::optional<std::size_t> CommandAt(std::span<const std::string> args,
                                     const std::vector<std::string>& valueOptions);

// Every option of the commands that takes a value, as "--to".
std::vector<std::string> ValueOptions(const CLI::App& app);

// What is wrong with the words after the command's name, in the program's
// own words, or nullopt when the parser may take them: an unknown option, a
// value missing, given to a flag, of the wrong kind or given twice, an
// argument missing or one too many, options that exclude each other, an
// empty file name.
std::optional<std::string> UsageProblem(const CLI::App& sub, std::span<const std::string> words);

// "Usage: tarnwick-cli copy [OPTIONS] SOURCE ENTRY... --to DEST": the
// required options are named too, and then each command's needs, what the
// parser cannot know (move's "(--up | --down | --to LINE)").
class UsageFormatter : public CLI::Formatter
{
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override;
};

} // namespace tarnwick::cli
