// Settings text on Windows: the ANSI code page, as the profile functions
// write it.
#include "io/profile_bytes.h"

#include "io/win32_parts.h"

#include <windows.h>

#include <algorithm>

namespace tarnwick
{
namespace
{

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only the length is asked for; MB_ERR_INVALID_CHARS makes a malformed sequence fail with 0. Empty
// text gives 0 too, so callers ask IsAscii first, which is true of it.
bool IsUtf8(std::string_view text)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), nullptr, 0) > 0;
}

} // namespace

// In code page 1252, "é" (C3 A9) becomes E9, which is not UTF-8, and is kept. "Ã©" would become C3
// A9, which FromProfileBytes would read as "é", so it stays UTF-8.
std::string ToProfileBytes(std::string_view utf8)
{
    if (IsAscii(utf8) || !IsUtf8(utf8))
        return std::string(utf8);
    const std::wstring wide = detail::Wide(utf8);
    const int size = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a character could turn into a lookalike and leave lost unset,
    // changing the path silently.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                      nullptr, &lost);
    if (n <= 0 || lost)
        return std::string(utf8);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), n, nullptr,
                        &lost);
    // A code page whose bytes read back as other UTF-8 would not say the same.
    if (lost || IsUtf8(bytes))
        return std::string(utf8);
    return bytes;
}

std::string FromProfileBytes(std::string_view bytes)
{
    // UTF-8 is tested before the code page, the order that ToProfileBytes relies on when it falls
    // back to UTF-8.
    if (IsAscii(bytes) || IsUtf8(bytes))
        return std::string(bytes);
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), n);
    return detail::Utf8(wide);
}

} // namespace tarnwick
