// What a command's Setup sees of the parser: the arguments and options it
// adds to its own part of the line. Only the files that run the parser see
// the parser itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace CLI
{
class App;
class Option;
} // namespace CLI

namespace tarnwick::cli
{

// One argument or option as added; the parse fills what it is bound to.
class Arg
{
  public:
    explicit Arg(CLI::Option* option) : option_(option) {}

    Arg Required();
    // The word the usage shows for its value.
    Arg TypeName(const std::string& name);
    // The same for an option's value in the help.
    Arg OptionText(const std::string& text);
    // It and other may not both be given.
    Arg Excludes(Arg other);

    // Once the line is parsed: how many times it was given, and its words.
    std::size_t Count() const;
    const std::vector<std::string>& Words() const;

  private:
    CLI::Option* option_;
};

// A command's part of the line.
class Options
{
  public:
    explicit Options(CLI::App& app) : app_(app) {}

    Arg Add(const std::string& name, std::string& into, const std::string& help);
    Arg Add(const std::string& name, int& into, const std::string& help);
    Arg Add(const std::string& name, std::vector<std::string>& into, const std::string& help);
    // One or more words, left where the parser holds them (Arg::Words), for a
    // line that may name thousands.
    Arg AddWords(const std::string& name, const std::string& help);
    Arg Flag(const std::string& name, bool& into, const std::string& help);
    // A number of seconds, 0 or more, handed to apply as the line is parsed.
    Arg Seconds(const std::string& name, std::function<void(int)> apply, const std::string& help);

  private:
    CLI::App& app_;
};

} // namespace tarnwick::cli
