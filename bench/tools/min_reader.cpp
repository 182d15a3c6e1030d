// The floor of listing and checking images: reads each file whole, as any
// reader of an image must, and prints one line for it (its name and length),
// one file after another, keeping nothing. With --lines TEMPLATE it writes
// for each file the line in the file TEMPLATE instead, the file's name put
// where the template says @IMAGE@: the same bytes a listing of identical
// images writes, without working them out. With --folder FOLDER TEXT it reads
// every file in FOLDER instead, newest name first, and after each writes the
// next of TEXT's records (a numbered line and the lines after it): a listing
// of the folder that prints the lines a listing of its backups prints. With
// --twice it reads each file a second time and compares the two, as a reader
// must that takes only two reads that agree as one save's bytes.
// Usage: min_reader [--lines TEMPLATE] FILE...
//        min_reader --twice FILE...
//        min_reader --folder FOLDER TEXT
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// Reads the file whole, as any reader of an image must; its length, or -1.
long long ReadWhole(const char* path, std::vector<char>& buffer)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        std::fprintf(stderr, "min_reader: %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    long long length = 0;
    for (;;)
    {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            length = -1;
        if (n <= 0)
            break;
        length += n;
    }
    close(fd);
    return length;
}

// Whether line begins a record: its number ends at width.
bool IsHead(const char* line, std::size_t width)
{
    return std::strlen(line) >= width && line[width - 1] >= '0' && line[width - 1] <= '9';
}

int Visible(const dirent* entry)
{
    return entry->d_name[0] != '.';
}

int ListFolder(const char* folder, const char* textPath)
{
    dirent** names = nullptr;
    const int count = scandir(folder, &names, Visible, alphasort);
    std::FILE* text = std::fopen(textPath, "rb");
    if (count < 0 || text == nullptr)
    {
        std::fprintf(stderr, "min_reader: %s or %s cannot be read\n", folder, textPath);
        return 2;
    }
    std::vector<char> buffer(65536 + 1);
    int failed = 0;
    std::string path = folder;
    path += '/';
    const std::size_t stem = path.size();
    const std::size_t width = std::to_string(count).size();
    char* line = nullptr;
    std::size_t capacity = 0;
    bool pending = getline(&line, &capacity, text) >= 0;
    for (int i = count - 1; i >= 0; --i)
    {
        path.resize(stem);
        path += names[i]->d_name;
        std::free(names[i]);
        failed |= ReadWhole(path.c_str(), buffer) < 0;
        // One record: its first line, then the lines indented past its
        // number, which is as wide as the largest, the count.
        if (!pending)
            failed = 1;
        for (bool head = true; pending && (head || !IsHead(line, width)); head = false)
        {
            std::fputs(line, stdout);
            pending = getline(&line, &capacity, text) >= 0;
        }
    }
    std::free(names);
    std::free(line);
    std::fclose(text);
    if (pending)
    {
        std::fprintf(stderr, "min_reader: %s has more records than %s has files\n", textPath,
                     folder);
        failed = 1;
    }
    return failed;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--folder") == 0)
        return ListFolder(argv[2], argv[3]);
    int first = 1;
    bool lines = false;
    const bool twice = argc > 1 && std::strcmp(argv[1], "--twice") == 0;
    if (twice)
        first = 2;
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
    std::vector<char> again(twice ? buffer.size() : 0);
    int failed = 0;
    for (int i = first; i < argc; ++i)
    {
        const long long length = ReadWhole(argv[i], buffer);
        if (length < 0 ||
            (twice && (ReadWhole(argv[i], again) != length ||
                       std::memcmp(buffer.data(), again.data(),
                                   static_cast<std::size_t>(std::min<long long>(
                                       length, static_cast<long long>(buffer.size())))) != 0)))
        {
            failed = 1;
            continue;
        }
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
