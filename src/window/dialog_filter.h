// The open-file dialog's filter in the toolkit's form.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick
{

// "desc|pattern|desc|pattern" becomes "desc (patterns);;desc (patterns)".
// Patterns are separated by ';' in and by ' ' out; "*.*" becomes "*", since it
// means every file, also one without a dot. A description that already ends
// in its own patterns in parentheses keeps only its text before them.
std::string ToQtFilter(std::string_view filter);

} // namespace tarnwick
