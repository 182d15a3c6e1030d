// The names proposed for the block files that entries are exported to, the
// same in the window and on the command line.
#pragma once

#include "image/slot_table.h"

#include <string>
#include <vector>

namespace tarnwick
{

// The file name proposed for the entry on line k: its title as the list shows
// it, with every character that a file name cannot safely hold replaced, and
// "entry <k+1>" for a title with no usable character.
std::string BlockFileName(const BlockHeader& header, int k);

// The names BlockFileName proposes for the entries on lines, made distinct:
// a name that comes again gets " (2)", " (3)" and so on before its extension.
std::vector<std::string> BlockFileNames(const PaneSlots& slots, const std::vector<int>& lines);

} // namespace tarnwick
