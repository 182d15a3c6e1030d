/*
 * Gives a test a new folder that goes away with the object, and reads, writes and lists files for
 * it. Paths come in and go out as std::string and pass through PathOf and TextOf around each use
 * of std::filesystem. The lists are sorted because a directory_iterator promises no order. The
 * constructor throws when it gets no folder, while cleaning up and listing drop their errors into
 * an error_code.
 */
#include "support/temp_dir.h"

#include "io/paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tarnwick::test
{

TempDir::TempDir()
{
#ifdef _WIN32
    // No mkdtemp: a random name that create_directory makes only when it is new.
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt)
    {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("tarnwick-test-" + std::to_string(random()));
        // False means that the name was already there, so a folder in use is not taken over and
        // another number is drawn.
        if (std::filesystem::create_directory(candidate))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("no new temporary folder");
#else
    std::string templ = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so templ holds the real path
    // afterwards.
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
#endif
}

std::string TempDir::file(const std::string& name) const
{
    // make_preferred: "saves/a.sav" is written with this system's separator.
    return TextOf((path_ / PathOf(name)).make_preferred());
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have taken rights away from the folder, and remove_all needs them to delete what
    // is in it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const
{
    return NamesIn(TextOf(path_));
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives the end iterator, so the loop is skipped and
    // the result is empty.
    for (const auto& e : std::filesystem::directory_iterator(PathOf(folder), ec))
        names.push_back(TextOf(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> BackupFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(PathOf(folder), ec))
    {
        const std::string name = TextOf(e.path().filename());
        if (!e.is_directory(ec))
            files.push_back(name);
        else
        {
            // Goes one level down only; an own folder with nothing in it adds no line.
            for (const std::string& inner : NamesIn(TextOf(e.path())))
                files.push_back(name + kPathSeparator + inner);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tarnwick::test
