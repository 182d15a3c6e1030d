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

} // namespace tarnwick
