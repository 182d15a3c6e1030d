// The pieces every message is made of: names in quotes, lists, counts and
// the reasons behind an errno value.
#pragma once

#include "image/slot_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick
{

// A name between double quotes, as every message shows file names and titles.
std::string Quoted(const std::string& text);
// A file name as every message names it: quoted, and shown as ShownName
// shows it. The messages take file and folder names as the system gives
// them and name them through this alone, so a name that is not UTF-8 reads
// the same, escaped, wherever it appears.
std::string QuotedName(std::string_view bytes);
// "a", "a and b", "a, b and c".
std::string JoinedWithAnd(const std::vector<std::string>& items);
// "1 entry", "3 entries".
std::string Counted(std::int64_t n, const char* one, const char* many);

// What an errno value means to the user, in plain words without a full stop.
std::string ErrorReason(int error);
// The same of a write, where ENOENT means the folder is missing.
std::string WriteReason(int error);

// How a front end shows an entry's title in its messages.
using TitleForm = std::string (*)(const BlockHeader& header);
// The window's form: the title's bytes through the code page.
std::string WindowTitle(const BlockHeader& header);

} // namespace tarnwick
