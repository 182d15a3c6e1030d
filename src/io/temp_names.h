// The names of our temporary files, so that one a crash left behind is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick
{

// Our temporary files are named ".<stem>.tarnwick-<8 letters or digits>.tmp"
// beside the file stem names, so that a stale one left by a crash is known to
// be ours and that file's. A long stem is cut so the name still fits, and
// ends in a digest of the whole stem.
std::string TempFileName(std::string_view stem, std::string_view tag);
// A whole new file waiting to be swapped with the target is renamed to end in
// ".swap" instead of ".tmp", and the swap leaves the file it took out under
// that name: a stale ".tmp" file is only ever a new file of ours, while a
// stale ".swap" file may be what another program wrote.
std::string SwapFileName(std::string_view stem, std::string_view tag);
bool IsSwapFileName(std::string_view name);
bool IsTempFileOf(std::string_view name, std::string_view stem);
// The stem a temporary file of ours, of either kind, was made for, as cut;
// none for any other name.
std::optional<std::string_view> TempFileStem(std::string_view name);

} // namespace tarnwick
