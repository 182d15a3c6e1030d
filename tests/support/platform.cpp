/*
 * Gives tests one set of calls for things the platforms do differently: environment variables, the
 * umask, FIFOs, path separators and running a program with its output sent to files. The #ifdef
 * picks one of two branches with the same signatures, so callers need no conditional code for
 * them. RunWithOutput waits for the child to end, and returns early if it couldn't be started.
 */
#include "support/platform.h"

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. RunWithOutput passes it on, so a child sees
// variables changed by SetEnv.
extern char** environ;
#endif

namespace tarnwick::test
{

std::string Native(std::string_view path)
{
    std::string native(path);
    for (char& c : native)
    {
        if (c == '/')
            c = kWindows ? '\\' : '/';
    }
    return native;
}

#ifdef _WIN32

namespace
{

std::wstring Wide(const std::string& text)
{
    // The first call just counts the wide characters. The text's size is passed, so no terminator
    // is counted or written.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// One argument as the C runtime splits a command line: in quotes, a quote
// escaped, backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    // Held back until the next character is known: one backslash before a quote becomes 1 * 2 + 1
    // = 3, while before a plain character the count stays as it is.
    std::size_t backslashes = 0;
    for (wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote comes next, so an argument ending in one backslash gets two; a single one
    // would escape that quote.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

UmaskGuard::UmaskGuard(unsigned) {}
UmaskGuard::~UmaskGuard() = default;

void SetEnv(const char* name, const char* value)
{
    // An empty value removes the variable.
    _putenv_s(name, value != nullptr ? value : "");
}

int MakeFifo(const std::string&)
{
    return ENOSYS;
}

ProgramRun RunWithOutput(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outPath, const std::string& errPath)
{
    std::wstring line = Quoted(Wide(program));
    for (const std::string& a : args)
        line += L" " + Quoted(Wide(a));

    HANDLE in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ProgramRun run;
    run.started = CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &process) != 0;
    // A started child has its own copies of the handles, so ours are closed in either case.
    for (HANDLE h : {in, out, err})
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    if (!run.started)
        return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code) != 0)
        run.code = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

#else

// umask sets the new mask and returns the old one, which the destructor puts back; the mask
// belongs to the whole process.
UmaskGuard::UmaskGuard(unsigned mask) : old_(::umask(static_cast<mode_t>(mask))) {}
UmaskGuard::~UmaskGuard()
{
    ::umask(static_cast<mode_t>(old_));
}

void SetEnv(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

int MakeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0644) == 0 ? 0 : errno;
}

ProgramRun RunWithOutput(const std::string& program, const std::vector<std::string>& args,
                         const std::string& outPath, const std::string& errPath)
{
    // argv points into these strings, so the vector is complete before the pointers are taken and
    // isn't changed after.
    std::vector<std::string> line{program};
    line.insert(line.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : line)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (spawned != 0)
        return run;
    run.started = true;
    int status = 0;
    // A signal can interrupt the wait with EINTR before the child has ended, so it is tried again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child killed by a signal has no exit status and gives -1.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

#endif

} // namespace tarnwick::test
