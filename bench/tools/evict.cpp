// Makes a start cold: drops the named files' pages from the page cache
// (posix_fadvise DONTNEED) and prints how many of their pages were cached
// before and are after, and how many they have:
//     <cached before> <cached after> <pages>
// Pages another running program has mapped stay cached (libc, say): the
// second figure says how cold the start really was.
// Usage: evict FILE...
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace
{

// Pages of the file in the cache, by mincore of a mapping of it.
long long CachedPages(int fd, off_t size, long page)
{
    if (size == 0)
        return 0;
    void* map = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return 0;
    std::vector<unsigned char> in((static_cast<std::size_t>(size) + page - 1) / page);
    long long cached = 0;
    if (mincore(map, static_cast<std::size_t>(size), in.data()) == 0)
        for (const unsigned char c : in)
            cached += c & 1;
    munmap(map, static_cast<std::size_t>(size));
    return cached;
}

} // namespace

int main(int argc, char* argv[])
{
    const long page = sysconf(_SC_PAGESIZE);
    long long before = 0;
    long long after = 0;
    long long pages = 0;
    for (int i = 1; i < argc; ++i)
    {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        {
            pages += (st.st_size + page - 1) / page;
            before += CachedPages(fd, st.st_size, page);
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            after += CachedPages(fd, st.st_size, page);
        }
        close(fd);
    }
    std::printf("%lld %lld %lld\n", before, after, pages);
    return 0;
}
