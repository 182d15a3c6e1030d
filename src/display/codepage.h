// Titles are 8-bit text in Windows-1252, the code page the saves were named in.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick
{

// Every byte maps to one code point; the five bytes that code page leaves
// undefined map to the C1 control of the same value, so nothing is lost.
std::string Cp1252ToUtf8(std::string_view bytes);

// A byte that shows as a control character: C0, DEL, and the five bytes the
// code page leaves undefined.
bool IsControlByte(unsigned char b);

// The inverse; a code point outside the code page becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// 8-bit text as UTF-8 through the titles' code page, with control bytes, the
// no-break space and the backslash shown as escapes (\xHH, \\), so no byte of
// an image reaches the screen raw and what is shown can be typed back.
std::string ShownText(std::string_view bytes);

// A file name as the system gave it: valid UTF-8 as it is, any other byte,
// control characters and the backslash escaped as titles are. Both front
// ends show names this way, so a name reads the same in each.
std::string ShownName(std::string_view bytes);

} // namespace tarnwick
