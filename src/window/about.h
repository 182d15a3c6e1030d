// The Info box's text, built from the names given when the program is built.
#pragma once

#include <string>

namespace tarnwick
{

// Five lines joined by CR LF, the second empty; then, after an empty line,
// the program's version and Qt's notice, which the LGPL asks to be shown.
std::string InfoText();

} // namespace tarnwick
