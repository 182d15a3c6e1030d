// Times a program the way a user meets it on an X server: from exec until
// its first top-level window is mapped. Then reads the program's peak
// resident memory and ends it.
// Prints "<microseconds> <peak KiB>" on success.
// Usage: map_watch TIMEOUT_SECONDS PROGRAM [ARGUMENT...]
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

struct Connection
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
};

long PeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Waits for a top-level window to be mapped; false when the time runs out
// or the server goes away.
bool WaitForMap(xcb_connection_t* c, Clock::time_point deadline)
{
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (Clock::now() < deadline)
    {
        while (auto* event = xcb_poll_for_event(c))
        {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                   &std::free);
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect == 0)
                return true;
        }
        if (xcb_connection_has_error(c))
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: map_watch TIMEOUT_SECONDS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const Connection x;
    if (xcb_connection_has_error(x.c))
    {
        std::fprintf(stderr, "map_watch: cannot connect to the X server\n");
        return 2;
    }
    // Every new top-level window is a child of the root: its map is reported
    // to whoever selects the root's substructure.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(x.c, screen->root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(x.c, selected))
    {
        std::free(error);
        std::fprintf(stderr, "map_watch: cannot watch the root window\n");
        return 2;
    }

    const auto timeout = std::chrono::seconds(std::atoi(argv[1]));
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0)
    {
        execvp(argv[2], argv + 2);
        std::perror("map_watch: exec");
        _exit(127);
    }
    const bool mapped = WaitForMap(x.c, start + timeout);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    const long peak = PeakKiB(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!mapped || peak < 0)
    {
        std::fprintf(stderr, "map_watch: %s mapped no window in %d s\n", argv[2],
                     std::atoi(argv[1]));
        return 1;
    }
    std::printf("%lld %ld\n", static_cast<long long>(elapsed.count()), peak);
    return 0;
}
