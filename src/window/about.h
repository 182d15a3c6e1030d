// The Info box's text, built from the names given when the program is built.
#pragma once

#include <string>

namespace tarnwick
{

// Five lines joined by CR LF, the second empty.
std::string InfoText();

} // namespace tarnwick
