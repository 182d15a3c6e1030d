// A sibling tool's side of the shared settings file, through Windows' own
// ANSI profile functions, as the tools of this field call them.
//   profile_tool get <file> <section> <key>          the value, as UTF-8
//   profile_tool set <file> <section> <key> <value>  writes the value
// A bare file name is the Windows folder's file, as the functions have it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

std::string Ansi(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::string Utf8FromAnsi(const std::string& text)
{
    const int n =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    const int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
    return out;
}

} // namespace

// The entry point of a wide-character program, which the runtime calls as
// it calls main.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"get" && argc == 5)
    {
        char value[4096];
        const DWORD n = GetPrivateProfileStringA(Ansi(argv[3]).c_str(), Ansi(argv[4]).c_str(), "",
                                                 value, sizeof value, Ansi(argv[2]).c_str());
        const std::string text = Utf8FromAnsi(std::string(value, n));
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (command == L"set" && argc == 6)
        return WritePrivateProfileStringA(Ansi(argv[3]).c_str(), Ansi(argv[4]).c_str(),
                                          Ansi(argv[5]).c_str(), Ansi(argv[2]).c_str()) != 0
                   ? 0
                   : 1;
    std::fputs("usage: profile_tool get <file> <section> <key>\n"
               "       profile_tool set <file> <section> <key> <value>\n",
               stderr);
    return 2;
}
