/*
 * Turns "desc|pattern" text into the toolkit's filter: ToQtFilter cuts it at '|' and joins with
 * ";;" what Entry makes of each pair, and Entry cuts the patterns at ';' with the same Split.
 */
#include "window/dialog_filter.h"

#include <vector>

namespace tarnwick
{

namespace
{

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character so that the end closes the final part; empty text
    // gives one empty part.
    for (std::size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || text[i] == separator)
        {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The toolkit reads a choice's patterns from the parentheses of its text.
std::string Entry(std::string_view description, std::string_view patterns)
{
    std::string own(1, '(');
    own.append(patterns).push_back(')');
    std::string_view text = description;
    // Compared before the patterns are rewritten, since the description repeats them with ';'.
    if (text.size() >= own.size() && text.substr(text.size() - own.size()) == own)
    {
        text.remove_suffix(own.size());
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
    }
    std::string qtPatterns;
    for (std::string_view pattern : Split(patterns, ';'))
    {
        if (pattern.empty())
            continue;
        if (!qtPatterns.empty())
            qtPatterns += ' ';
        qtPatterns += pattern == "*.*" ? std::string_view("*") : pattern;
    }
    return std::string(text) + " (" + qtPatterns + ")";
}

} // namespace

std::string ToQtFilter(std::string_view filter)
{
    const std::vector<std::string_view> parts = Split(filter, '|');
    std::string result;
    // A last description without a pattern is left out: "a|*.x|b" gives "a (*.x)".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        if (!result.empty())
            result += ";;";
        result += Entry(parts[i], parts[i + 1]);
    }
    return result;
}

} // namespace tarnwick
