// The names of our temporary files, so that one a crash left behind is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick
{

// Our temporary files are named ".<stem>.tarnwick-<8 letters or digits>.tmp"
// beside the file stem names, so that a stale one left by a crash is known to
// be ours and that file's. A long stem is cut so the name still fits.
std::string TempFileName(std::string_view stem, std::string_view tag);
bool IsTempFileOf(std::string_view name, std::string_view stem);
// The stem a temporary file of ours was made for, as cut; none for any other name.
std::optional<std::string_view> TempFileStem(std::string_view name);

} // namespace tarnwick
