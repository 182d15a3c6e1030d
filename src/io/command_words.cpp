// The words of a Windows command line and their wildcards, the same on every
// system so that the rules are tried everywhere.
#include "io/command_words.h"

#include "io/paths.h"

#include <algorithm>

namespace tarnwick
{
namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWildcard(char c)
{
    return c == '*' || c == '?';
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The program's name: up to the first blank, or between quotes, no
// backslash taken as anything but itself.
std::size_t ProgramName(std::string_view line, std::vector<CommandWord>& words)
{
    CommandWord name;
    std::size_t i = 0;
    if (!line.empty() && line[0] == '"')
    {
        const std::size_t close = line.find('"', 1);
        name.text =
            std::string(line.substr(1, close == std::string_view::npos ? close : close - 1));
        i = close == std::string_view::npos ? line.size() : close + 1;
    }
    else
    {
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        name.text = std::string(line.substr(0, i));
    }
    words.push_back(std::move(name));
    return i;
}

bool Fits(std::string_view name, std::string_view pattern)
{
    // The last '*' seen and the name's place when it was, to go back to.
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string_view::npos, nameAtStar = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            starAt = p++;
            nameAtStar = n;
        }
        else if (p < pattern.size() && pattern[p] == '?')
        {
            ++p;
            // One character, of however many bytes.
            ++n;
            while (n < name.size() && IsContinuation(name[n]))
                ++n;
        }
        else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(name[n]))
        {
            ++p;
            ++n;
        }
        else if (starAt != std::string_view::npos)
        {
            p = starAt + 1;
            n = ++nameAtStar;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool NameOrder(const std::string& a, const std::string& b)
{
    const auto folded = [](char x, char y) { return FoldCase(x) < FoldCase(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded))
        return false;
    return a < b;
}

} // namespace

std::vector<CommandWord> SplitCommandLine(std::string_view line)
{
    std::vector<CommandWord> words;
    std::size_t i = ProgramName(line, words);
    for (;;)
    {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            return words;
        CommandWord word;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsBlank(line[i])))
        {
            const char c = line[i];
            if (c == '\\')
            {
                std::size_t slashes = 0;
                while (i < line.size() && line[i] == '\\')
                {
                    ++slashes;
                    ++i;
                }
                if (i < line.size() && line[i] == '"')
                {
                    word.text.append(slashes / 2, '\\');
                    if (slashes % 2 == 1)
                    {
                        word.text += '"';
                        ++i;
                    }
                }
                else
                    word.text.append(slashes, '\\');
            }
            else if (c == '"')
            {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                {
                    word.text += '"';
                    i += 2;
                }
                else
                {
                    quoted = !quoted;
                    ++i;
                }
            }
            else
            {
                word.wildcards = word.wildcards || (!quoted && IsWildcard(c));
                word.text += c;
                ++i;
            }
        }
        words.push_back(std::move(word));
    }
}

bool FitsPattern(std::string_view name, std::string_view pattern)
{
    if (Fits(name, pattern))
        return true;
    // "*.*", "a*.*": the dot and what follows may be missing, as Windows has it.
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           Fits(name, pattern.substr(0, pattern.size() - 2));
}

ExpandedWords ExpandWildcards(const std::vector<CommandWord>& words, FileSystem& fs)
{
    ExpandedWords out;
    for (const CommandWord& word : words)
    {
        // An option is never a pattern: "-?" asks for help, as Windows users type it.
        if (!word.wildcards || word.text.starts_with('-'))
        {
            out.words.push_back(word.text);
            continue;
        }
        const std::string folder = FolderOf(word.text);
        const std::string_view pattern = std::string_view(word.text).substr(folder.size());
        std::vector<std::string> names;
        // Only the last part of a path is a pattern; one in a folder's name
        // names no file.
        const bool folderHasWildcards =
            std::any_of(folder.begin(), folder.end(), [](char c) { return IsWildcard(c); });
        if (folderHasWildcards || fs.ListFolder(folder.empty() ? "." : folder, names) != 0)
            names.clear();
        std::erase_if(names, [&](const std::string& name) { return !FitsPattern(name, pattern); });
        if (names.empty())
        {
            out.unmatched.push_back(word.text);
            continue;
        }
        std::sort(names.begin(), names.end(), NameOrder);
        for (const std::string& name : names)
            out.words.push_back(folder + name);
    }
    return out;
}

} // namespace tarnwick
