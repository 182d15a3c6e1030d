// The floor of listing and checking images: reads each file whole, as any
// reader of an image must, and prints one line for it (its name and length),
// one file after another, keeping nothing.
// Usage: min_reader FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char* argv[])
{
    std::vector<char> buffer(65536 + 1);
    int failed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
        {
            std::fprintf(stderr, "min_reader: %s: %s\n", argv[i], std::strerror(errno));
            failed = 1;
            continue;
        }
        long long length = 0;
        for (;;)
        {
            const ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                failed |= n < 0;
                break;
            }
            length += n;
        }
        close(fd);
        std::printf("%s %lld\n", argv[i], length);
    }
    return failed;
}
