// The settings reader and writer on an arbitrary file text and an arbitrary
// section, key and value. The input is "section NUL key NUL value NUL text";
// the text comes last so that it may hold NUL bytes itself.
//
// A write that is taken must change the text in exactly one of these ways,
// every other line staying byte for byte (line endings included):
//   - one key line replaced by one line with the same line ending;
//   - one line inserted (a new key in a section that exists);
//   - two lines appended at the end (a new section and its key);
// and where the old last line had no line ending, that line gets one in
// front of what is added after it. Added lines end in the file's line ending
// when the file uses only one kind (LF when it has none).
#include "fuzz_support.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace tarnwick;
using fuzz::Require;

struct Input
{
    std::string_view section, key, value, text;
};

Input Split(std::string_view bytes)
{
    std::string_view parts[3];
    for (auto& part : parts)
    {
        const std::size_t nul = bytes.find('\0');
        part = bytes.substr(0, nul);
        bytes = nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
    }
    return {parts[0], parts[1], parts[2], bytes};
}

// Lines with their endings; a line ends at CR LF, CR or LF.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string_view Ending(std::string_view line)
{
    if (line.ends_with("\r\n"))
        return line.substr(line.size() - 2);
    if (line.ends_with('\r') || line.ends_with('\n'))
        return line.substr(line.size() - 1);
    return {};
}

// The one line ending the file uses; LF in a file without any; nullopt
// when it mixes several, where any of them may be taken.
std::optional<std::string_view> FileEnding(const std::vector<std::string_view>& lines)
{
    std::optional<std::string_view> found;
    for (std::string_view line : lines)
    {
        const std::string_view e = Ending(line);
        if (e.empty())
            continue;
        if (found && *found != e)
            return std::nullopt;
        found = e;
    }
    return found.value_or("\n");
}

std::string_view TrimBlanks(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Whether line is a key line of key: the name before its "=", without the
// blanks around it, matches regardless of letter case.
bool NamesKey(std::string_view line, std::string_view key)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view name = TrimBlanks(line.substr(0, eq));
    return std::equal(name.begin(), name.end(), key.begin(), key.end(),
                      [](char a, char b)
                      {
                          const auto lower = [](char c)
                          { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
                          return lower(a) == lower(b);
                      });
}

void RequireOnlyTheKeyLineChanged(std::string_view before, std::string_view after,
                                  std::string_view key)
{
    const std::vector<std::string_view> in = Lines(before);
    const std::vector<std::string_view> out = Lines(after);
    std::size_t p = 0;
    while (p < in.size() && p < out.size() && in[p] == out[p])
        ++p;
    std::size_t s = 0;
    while (s < in.size() - p && s < out.size() - p &&
           in[in.size() - 1 - s] == out[out.size() - 1 - s])
        ++s;
    std::vector<std::string_view> removed(in.begin() + static_cast<std::ptrdiff_t>(p),
                                          in.end() - static_cast<std::ptrdiff_t>(s));
    std::vector<std::string_view> added(out.begin() + static_cast<std::ptrdiff_t>(p),
                                        out.end() - static_cast<std::ptrdiff_t>(s));

    // The key already held exactly this value.
    if (removed.empty() && added.empty())
        return;
    if (removed.size() == 1 && added.size() == 1)
    {
        Require(NamesKey(removed[0], key) && NamesKey(added[0], key),
                "a line other than the key's own was replaced");
        Require(Ending(removed[0]) == Ending(added[0]),
                "a line was swapped for one with another line ending (or it merged into the line "
                "before)");
        return;
    }

    const std::optional<std::string_view> eol = FileEnding(in);
    // An old last line without an ending comes back with one, then the additions.
    if (removed.size() == 1)
    {
        Require(s == 0 && p + 1 == in.size() && Ending(removed[0]).empty(),
                "a line that the write does not change was changed");
        Require(!added.empty() && added[0].starts_with(removed[0]) &&
                    added[0].size() > removed[0].size() &&
                    Ending(added[0]) == added[0].substr(removed[0].size()),
                "the unterminated last line was changed beyond its new line ending");
        if (eol)
            Require(Ending(added[0]) == *eol, "the last line got another line ending");
        added.erase(added.begin());
    }
    else
        Require(removed.empty(), "more than one line was changed");

    Require(added.size() == 1 || (added.size() == 2 && s == 0),
            "other lines than one key line, or one section and its key at the end, were added");
    Require(NamesKey(added.back(), key), "the line added is not the key's");
    for (std::string_view line : added)
    {
        Require(!Ending(line).empty(), "an added line has no line ending");
        if (eol)
            Require(Ending(line) == *eol, "an added line does not use the file's line ending");
    }
}

std::string Slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The same write through the file functions, now and then.
void CheckOnDisk(const Input& in, const std::optional<std::string>& written)
{
    const std::string& path = fuzz::ScratchFile(kSettingsFileName);
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(in.text.data(), static_cast<std::streamsize>(in.text.size()));
        Require(f.good(), "cannot write the scratch settings file");
    }
    const ReplaceOutcome r = WriteSetting(path, in.section, in.key, in.value, RealFileSystem());
    Require((As<end::Written>(r) != nullptr) == written.has_value(),
            "WriteSetting and WriteProfileString disagree on refusing");
    Require(Slurp(path) == (written ? *written : std::string(in.text)),
            "WriteSetting left other bytes than WriteProfileString gives");
    Require(ReadSetting(path, in.section, in.key, RealFileSystem()) ==
                ReadProfileString(written ? *written : in.text, in.section, in.key),
            "ReadSetting and ReadProfileString disagree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input in = Split({reinterpret_cast<const char*>(data), size});
    const std::optional<std::string> written =
        WriteProfileString(in.text, in.section, in.key, in.value);
    const bool allowed = !CheckSetting(in.section, in.key, in.value).has_value();
    Require(allowed == written.has_value(), "refused other than CheckSetting says");

    if (written)
    {
        Require(ReadProfileString(*written, in.section, in.key) == in.value,
                "the value written does not read back");
        RequireOnlyTheKeyLineChanged(in.text, *written, in.key);
        Require(WriteProfileString(*written, in.section, in.key, in.value) == written,
                "writing the same value again changed the text");
    }

    if (fuzz::TimeForDisk())
        CheckOnDisk(in, written);
    return 0;
}
