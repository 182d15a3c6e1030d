#include "display/codepage.h"

#include "io/paths.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarnwick
{

namespace
{

// Code points of bytes 0x80..0x9F; the undefined five keep their own value.
constexpr std::array<char32_t, 32> kHighC1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

char32_t ToCodePoint(std::uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHighC1[byte - 0x80u];
    return byte;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    auto put = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80)
    {
        put(cp);
    }
    else if (cp < 0x800)
    {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    }
    else
    {
        // Every code point of the table lies below U+10000.
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

constexpr char kUnmapped = '?';

char FromCodePoint(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHighC1.size(); ++i)
    {
        if (kHighC1[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return kUnmapped;
}

// Decodes one UTF-8 sequence at pos and advances pos past it. A malformed
// sequence (bad lead, missing continuation, overlong, surrogate, beyond
// U+10FFFF) yields no code point and skips its lead byte only.
bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& cp)
{
    const auto lead = static_cast<std::uint8_t>(s[pos]);
    int extra = 0;
    char32_t least = 0;
    if (lead < 0x80)
    {
        cp = lead;
        ++pos;
        return true;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1;
        least = 0x80;
        cp = lead & 0x1Fu;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2;
        least = 0x800;
        cp = lead & 0x0Fu;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3;
        least = 0x10000;
        cp = lead & 0x07u;
    }
    else
    {
        ++pos;
        return false;
    }
    if (s.size() - pos <= static_cast<std::size_t>(extra))
    {
        ++pos;
        return false;
    }
    for (int i = 1; i <= extra; ++i)
    {
        const auto next = static_cast<std::uint8_t>(s[pos + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80)
        {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++pos;
        return false;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return true;
}

} // namespace

bool IsControlByte(unsigned char b)
{
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, ToCodePoint(static_cast<std::uint8_t>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size())
    {
        char32_t cp = 0;
        out.push_back(DecodeUtf8(utf8, pos, cp) ? FromCodePoint(cp) : kUnmapped);
    }
    return out;
}

namespace
{

constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& shown, unsigned char b)
{
    shown += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
}

// Control bytes, the code page's five undefined bytes (which it maps to C1
// controls), and the no-break space, which would pass for a plain space.
bool TitleByteEscaped(unsigned char b)
{
    return IsControlByte(b) || b == 0xA0;
}

// The length of the UTF-8 sequence at the start of bytes, 0 when it is not
// one (overlong forms, surrogates and code points past U+10FFFF included).
// A C0 or C1 control or DEL counts as no sequence, so it is escaped.
std::size_t Utf8Length(std::string_view bytes)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return lead < 0x20 || lead == 0x7F ? 0 : 1;
    std::size_t length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, point = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, point = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, point = lead & 0x07;
    else
        return 0;
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (at(i) & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    const bool c1 = point >= 0x80 && point <= 0x9F;
    if (overlong || surrogate || c1 || point > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

std::string ShownText(std::string_view bytes)
{
    std::string shown;
    for (const char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\')
            shown += "\\\\";
        else if (TitleByteEscaped(b))
            AppendEscaped(shown, b);
        else
            shown += Cp1252ToUtf8(std::string_view(&c, 1));
    }
    return shown;
}

std::string ShownName(std::string_view bytes)
{
    std::string shown;
    while (!bytes.empty())
    {
        const std::size_t length = Utf8Length(bytes);
        // Escaped so that every escape reads one way; but on Windows it is
        // the separator of every path, shown as it is.
        if (bytes.front() == '\\' && kPathSeparator != '\\')
            shown += "\\\\";
        else if (length == 0)
            AppendEscaped(shown, static_cast<unsigned char>(bytes.front()));
        else
            shown += bytes.substr(0, length);
        bytes.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return shown;
}

} // namespace tarnwick
