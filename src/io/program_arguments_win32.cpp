// The process's arguments on Windows, from the wide command line.
#include "io/program_arguments.h"

#include "io/command_words.h"
#include "io/win32_parts.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace tarnwick
{

ProgramLine ReadProgramLine(int argc, char** argv)
{
    // argv is in the ANSI code page; the wide command line has every name,
    // and shows which patterns were quoted.
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr)
        return {{argv + (argc > 0 ? 1 : 0), argv + argc}, {}};
    std::vector<CommandWord> words = SplitCommandLine(detail::Utf8(line));
    if (!words.empty())
        words.erase(words.begin());
    ExpandedWords expanded = ExpandWildcards(words, RealFileSystem());
    return {std::move(expanded.words), std::move(expanded.unmatched)};
}

void UseBinaryStandardOutput()
{
    for (std::FILE* stream : {stdout, stderr})
    {
        std::fflush(stream);
        _setmode(_fileno(stream), _O_BINARY);
    }
}

} // namespace tarnwick
