// The process's arguments on Windows, from the wide command line.
#include "io/program_arguments.h"

#include "io/win32_parts.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace tarnwick
{

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // argv is in the ANSI code page; the wide command line has every name.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return {argv + (argc > 0 ? 1 : 0), argv + argc};
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(detail::Utf8(wide[i]));
    LocalFree(wide);
    return args;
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
