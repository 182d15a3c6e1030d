// The floor of listing and checking images: reads each file whole, as any
// reader of an image must, and prints one line for it (its name and length),
// one file after another, keeping nothing. With --lines TEMPLATE it writes
// for each file the line in the file TEMPLATE instead, the file's name put
// where the template says @IMAGE@: the same bytes a listing of identical
// images writes, without working them out.
// Usage: min_reader [--lines TEMPLATE] FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The template's text before and after @IMAGE@; false when it cannot be read
// or has no @IMAGE@.
bool ReadTemplate(const char* path, std::string& before, std::string& after)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    std::string text;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    std::fclose(file);
    const std::string marker = "@IMAGE@";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return false;
    before = text.substr(0, at);
    after = text.substr(at + marker.size());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    int first = 1;
    bool lines = false;
    std::string before;
    std::string after;
    if (argc > 2 && std::strcmp(argv[1], "--lines") == 0)
    {
        if (!ReadTemplate(argv[2], before, after))
        {
            std::fprintf(stderr, "min_reader: %s: no readable template with @IMAGE@\n", argv[2]);
            return 2;
        }
        lines = true;
        first = 3;
    }
    std::vector<char> buffer(65536 + 1);
    int failed = 0;
    for (int i = first; i < argc; ++i)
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
        if (lines)
        {
            std::fwrite(before.data(), 1, before.size(), stdout);
            std::fputs(argv[i], stdout);
            std::fwrite(after.data(), 1, after.size(), stdout);
        }
        else
            std::printf("%s %lld\n", argv[i], length);
    }
    return failed;
}
