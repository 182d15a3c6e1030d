// Runs a program once, as a user's shell would, and prints what it cost:
//     <wall µs> <CPU µs> <peak KiB>
// The wall time runs from just before the program is started until it ends
// or, with --frame, until it reports its window's first painted frame on the
// pipe named by TARNWICK_BENCH_FRAME_FD (it then ends itself); the window's
// size it reports follows the three figures. CPU time (user and system) and
// peak resident memory are the child's own, from wait4. The program's
// standard output goes to /dev/null, its standard error stays.
// Usage: bench_time [--frame] PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace
{

long long NowMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

long long Microseconds(const timeval& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

// Reads the frame report, one line, within the time given; empty when the
// program ends or the time runs out first.
std::string ReadFrameLine(int fd, int timeoutMs)
{
    std::string line;
    const long long deadline = NowMicroseconds() + static_cast<long long>(timeoutMs) * 1000;
    while (line.empty() || line.back() != '\n')
    {
        const long long left = (deadline - NowMicroseconds()) / 1000;
        if (left <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        line.append(buffer, static_cast<std::size_t>(n));
    }
    line.pop_back();
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    int first = 1;
    const bool frame = argc > 1 && std::strcmp(argv[1], "--frame") == 0;
    if (frame)
        ++first;
    if (first >= argc)
    {
        std::fprintf(stderr, "usage: bench_time [--frame] PROGRAM [ARGUMENT...]\n");
        return 2;
    }

    int pipeFds[2] = {-1, -1};
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    if (frame)
    {
        // Only the write end goes to the child.
        if (pipe2(pipeFds, O_CLOEXEC) != 0 || fcntl(pipeFds[1], F_SETFD, 0) != 0)
        {
            std::perror("bench_time: pipe");
            return 2;
        }
        environment.push_back("TARNWICK_BENCH_FRAME_FD=" + std::to_string(pipeFds[1]));
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const long long start = NowMicroseconds();
    const int spawned =
        posix_spawnp(&pid, argv[first], &actions, nullptr, argv + first, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        std::fprintf(stderr, "bench_time: cannot start %s: %s\n", argv[first],
                     std::strerror(spawned));
        return 2;
    }

    std::string reported;
    long long end = 0;
    if (frame)
    {
        close(pipeFds[1]);
        reported = ReadFrameLine(pipeFds[0], 30000);
        end = NowMicroseconds();
        close(pipeFds[0]);
        if (reported.empty())
            kill(pid, SIGKILL);
    }

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
    {
        if (errno != EINTR)
        {
            std::perror("bench_time: wait4");
            return 2;
        }
    }
    if (!frame)
        end = NowMicroseconds();

    if (frame && reported.empty())
    {
        std::fprintf(stderr, "bench_time: %s reported no painted frame\n", argv[first]);
        return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "bench_time: %s failed (%s %d)\n", argv[first],
                     WIFEXITED(status) ? "exit status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return 1;
    }
    const long long cpu = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
    std::printf("%lld %lld %ld%s%s\n", end - start, cpu, usage.ru_maxrss,
                reported.empty() ? "" : " ", reported.c_str());
    return 0;
}
