// The program's command line: images to open at start, or a text to print.
#pragma once

#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

class FrmSS8;

struct CommandLine
{
    std::string source;            // --source, absolute; "" when not given
    std::vector<std::string> dest; // --dest, then the plain arguments; the first is taken
    std::optional<int> exitCode;   // set: print `output` and end with this code
    std::string output;            // to standard output on 0, standard error otherwise
};

// Parses the arguments, the program's name first and Qt's own options
// already taken out by the application. Names become absolute paths.
CommandLine ParseCommandLine(const QStringList& arguments);

// The program's arguments as ParseCommandLine takes them, from what the
// application left of argv. A byte that is no part of valid UTF-8 is
// carried through so that the name it is part of reaches the file system
// as it was given, as the command-line tool reads it.
QStringList WindowArguments(int argc, const char* const* argv);
// One argument's text, and that text's bytes back.
QString ArgumentText(std::string_view bytes);
std::string ArgumentBytes(const QString& text);

// --help and --version, answered before the application starts, so that
// they need no display. Every other argument waits for ParseCommandLine.
std::optional<CommandLine> EarlyAnswer(int argc, const char* const* argv);

// Prints the answer's output where it belongs; returns its exit code.
int PrintAnswer(const CommandLine& line);

// Loads the named images into the shown window, source first, each as if
// the user had browsed to it and pressed Load.
void OpenFromCommandLine(FrmSS8& window, const CommandLine& line);

} // namespace tarnwick
