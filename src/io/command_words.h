// The words of a Windows command line, and the wildcards in them, which on
// Windows the program expands itself: neither cmd nor PowerShell does.
#pragma once

#include "io/file_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

struct CommandWord
{
    std::string text;
    // A '*' or '?' outside quotes: a quoted pattern is taken as it stands.
    bool wildcards = false;
};

// The words of a command line as the C runtime splits it, the program's name
// first: blanks part words outside quotes, 2n backslashes before a quote are
// n and the quote opens or closes, 2n+1 are n and a quote of the word's own,
// and "" inside quotes is a quote.
std::vector<CommandWord> SplitCommandLine(std::string_view line);

// Whether name fits pattern, '*' standing for any characters and '?' for one,
// letters in either case; "*.*" takes names without a dot too.
bool FitsPattern(std::string_view name, std::string_view pattern);

struct ExpandedWords
{
    std::vector<std::string> words;
    // The patterns that named no file, as typed.
    std::vector<std::string> unmatched;
};

// Each word with wildcards in its last part becomes the names in its folder
// that fit, in that folder's spelling and in name order; the other words,
// and options (words that begin with '-'), stay as they are.
ExpandedWords ExpandWildcards(const std::vector<CommandWord>& words, FileSystem& fs);

} // namespace tarnwick
