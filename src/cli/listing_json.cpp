/*
 * Turns the slots read from an image into JSON text, entry by entry, followed by the destination
 * statistics and what the read could not show. JsonWriter produces the text directly: a stack of
 * open objects and arrays decides commas and indents, and small pieces gather in a fixed buffer
 * that is appended to the caller's string when it fills or when the outermost value ends. Strings
 * of plain ASCII are copied through that buffer, others are escaped one by one, and those with
 * bytes past ASCII go through the JSON library. Callers must pair each key with one value and each
 * Object or Array with one End.
 */
#include "cli/listing_json.h"

#include "display/codepage.h"
#include "display/details.h"
#include "display/listing.h"
#include "image/image_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>

namespace tarnwick::cli
{

namespace
{

constexpr char kHex[] = "0123456789abcdef";

} // namespace

namespace
{

bool Plain(unsigned char c)
{
    // The bytes a JSON string can hold unescaped, kept to ASCII. 0x7F counts as plain, since JSON
    // requires escapes only below 0x20 and for the quote and backslash.
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Whether each of the eight bytes of w is Plain, all at once.
bool PlainWord(std::uint64_t w)
{
    // Multiplying by kOnes repeats a byte value in all eight bytes; kHighs picks out the top bit
    // of each.
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    // Whether a byte of v is below n (n at most 128, no byte of v past 127).
    const auto below = [](std::uint64_t v, std::uint64_t n)
    { return (v - kOnes * n) & ~v & kHighs; };
    // A byte below n borrows when n is subtracted, which sets its top bit: 0x1F - 0x20 gives 0xFF,
    // while 0x41 - 0x20 gives 0x21. XOR with a character turns its matches into 0, the one value
    // below 1. Bytes past 127 break the lambda's precondition, but w & kHighs has already made the
    // result nonzero. A borrow may also mark the next byte up, which is harmless as only zero or
    // nonzero matters.
    return ((w & kHighs) | below(w, 0x20) | below(w ^ (kOnes * '"'), 1) |
            below(w ^ (kOnes * '\\'), 1)) == 0;
}

// Copies value to out; whether all of it is Plain.
bool CopyPlain(std::string_view value, char* out)
{
    // Goes in words of eight and then single bytes, so 11 bytes are one word and three singles.
    // The copy runs to the end even after a byte that is not plain, so out needs room for the
    // whole value.
    std::size_t at = 0;
    bool plain = true;
    for (; at + 8 <= value.size(); at += 8)
    {
        std::uint64_t w;
        // memcpy because neither the value nor the output need be aligned for a 64-bit access.
        std::memcpy(&w, value.data() + at, 8);
        plain = plain && PlainWord(w);
        std::memcpy(out + at, &w, 8);
    }
    for (; at < value.size(); ++at)
    {
        plain = plain && Plain(static_cast<unsigned char>(value[at]));
        out[at] = value[at];
    }
    return plain;
}

} // namespace

void JsonWriter::Flush()
{
    text_.append(held_.data(), heldBytes_);
    heldBytes_ = 0;
}

void JsonWriter::Put(char c)
{
    if (heldBytes_ == held_.size())
        Flush();
    held_[heldBytes_++] = c;
}

void JsonWriter::Put(std::string_view text)
{
    // Text that does not fit in what is left flushes first, which keeps the order; text longer
    // than the whole buffer then goes straight to text_.
    if (text.size() > held_.size() - heldBytes_)
    {
        Flush();
        if (text.size() > held_.size())
        {
            text_ += text;
            return;
        }
    }
    std::copy(text.begin(), text.end(), held_.data() + heldBytes_);
    heldBytes_ += text.size();
}

void JsonWriter::Spaces(std::size_t n)
{
    for (; n > 0; --n)
        Put(' ');
}

void JsonWriter::Written()
{
    // Inside an open object or array the bytes may stay held. Once nothing is open the caller may
    // print or clear the string, so nothing may be left behind.
    if (open_.empty())
        Flush();
}

void JsonWriter::Next()
{
    // The key already wrote the comma and the indent, so its value follows on the same line.
    if (afterKey_)
    {
        afterKey_ = false;
        return;
    }
    if (open_.empty())
        return;
    // The first element gets no comma; any is set here so that the next one does.
    if (open_.back().any)
        Put(',');
    open_.back().any = true;
    if (pretty_)
    {
        Put('\n');
        // Two spaces a level, with depth_ added for text nested in an outer layout: depth 1 and
        // one open object give 4 spaces.
        Spaces(2 * (depth_ + open_.size()));
    }
}

void JsonWriter::Object()
{
    Next();
    Put('{');
    open_.push_back({'}'});
}

void JsonWriter::Array()
{
    Next();
    Put('[');
    open_.push_back({']'});
}

void JsonWriter::End()
{
    // Needs an open object or array. It is popped before the indent is worked out, so the closing
    // bracket lines up with the line that opened it. One with nothing in it closes at once, as {}
    // or [].
    const Open closed = open_.back();
    open_.pop_back();
    if (closed.any && pretty_)
    {
        Put('\n');
        Spaces(2 * (depth_ + open_.size()));
    }
    Put(closed.close);
    Written();
}

void JsonWriter::Key(std::string_view key)
{
    Next();
    // The 4 are two quotes, a colon and a space. The key is copied into the buffer without
    // escaping or splitting, so it must be plain and no longer than 508 bytes.
    if (key.size() + 4 > held_.size() - heldBytes_)
        Flush();
    char* out = held_.data() + heldBytes_;
    *out++ = '"';
    out = std::copy(key.begin(), key.end(), out);
    *out++ = '"';
    *out++ = ':';
    if (pretty_)
        *out++ = ' ';
    heldBytes_ = static_cast<std::size_t>(out - held_.data());
    afterKey_ = true;
}

void JsonWriter::Number(std::int64_t value)
{
    Next();
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars has room
    // once this much is free.
    constexpr std::size_t kDigits = 24;
    if (kDigits > held_.size() - heldBytes_)
        Flush();
    heldBytes_ = static_cast<std::size_t>(
        std::to_chars(held_.data() + heldBytes_, held_.data() + held_.size(), value).ptr -
        held_.data());
    Written();
}

void JsonWriter::String(std::string_view value)
{
    Next();
    Quoted(value);
    Written();
}

void JsonWriter::Member(std::string_view key, std::string_view value)
{
    Key(key);
    String(value);
}

void JsonWriter::Member(std::string_view key, std::int64_t value)
{
    Key(key);
    Number(value);
}

void JsonWriter::Bool(bool value)
{
    Next();
    Put(value ? "true" : "false");
    Written();
}

void JsonWriter::Null()
{
    Next();
    Put("null");
    Written();
}

void JsonWriter::Quoted(std::string_view value)
{
    // Plain ASCII that fits is copied as it is checked.
    if (value.size() + 2 <= held_.size())
    {
        if (value.size() + 2 > held_.size() - heldBytes_)
            Flush();
        char* out = held_.data() + heldBytes_;
        *out = '"';
        // heldBytes_ moves only on success. When a byte is not plain, what was copied stays
        // uncounted and is overwritten later.
        if (CopyPlain(value, out + 1))
        {
            out[value.size() + 1] = '"';
            heldBytes_ += value.size() + 2;
            return;
        }
    }
    // From here the value is written to text_ directly, so the held bytes that come before it must
    // go first. Values too long for the buffer take this path too, even plain ones.
    Flush();
    const std::size_t start = text_.size();
    text_ += '"';
    std::size_t from = 0; // of the bytes not yet written
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        const auto c = static_cast<unsigned char>(value[at]);
        if (Plain(c))
            continue;
        if (c >= 0x80)
        {
            // Bytes past ASCII may not be UTF-8: those DumpJson writes,
            // replacing what is not, as it does for the commands' other output.
            text_.resize(start);
            // The cut back to start drops the opening quote and anything already escaped, because
            // DumpJson writes the whole value again with its own quotes.
            text_ += DumpJson(Json(std::string(value)));
            return;
        }
        // Writes the run of plain bytes before this one in a single append, then leaves the byte
        // itself to its escape.
        text_ += value.substr(from, at - from);
        from = at + 1;
        switch (c)
        {
        case '"':
            text_ += "\\\"";
            break;
        case '\\':
            text_ += "\\\\";
            break;
        case '\b':
            text_ += "\\b";
            break;
        case '\f':
            text_ += "\\f";
            break;
        case '\n':
            text_ += "\\n";
            break;
        case '\r':
            text_ += "\\r";
            break;
        case '\t':
            text_ += "\\t";
            break;
        default:
            text_ += {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        }
    }
    text_ += value.substr(from);
    text_ += '"';
}

namespace
{

// Two digits a byte, held by the caller: no allocation for each entry.
std::array<char, 2 * kTitleSize> Hex(const std::array<std::uint8_t, kTitleSize>& bytes)
{
    std::array<char, 2 * kTitleSize> hex;
    for (std::size_t k = 0; k < bytes.size(); ++k)
    {
        // High half first, so 0xA5 becomes "a5".
        hex[2 * k] = kHex[bytes[k] >> 4];
        hex[2 * k + 1] = kHex[bytes[k] & 0xF];
    }
    return hex;
}

} // namespace

void WriteEntry(JsonWriter& json, const PaneSlots& slots, int k)
{
    const BlockHeader& h = slots[static_cast<std::size_t>(k)].header;
    json.Object();
    json.Member("line", k + 1);
    json.Member("title", Cp1252ToUtf8(TitleText(h)));
    // Kept in a variable because the string_view passed below points into it. The hex gives the
    // header's title bytes as they are, beside the title converted to UTF-8.
    const auto hex = Hex(h.title);
    json.Member("title_hex", std::string_view(hex.data(), hex.size()));
    json.Member("type", h.type);
    json.Member("type_name", TypeName(h.type));
    json.Member("size", h.size);
    json.Member("frames", h.frames);
    json.Member("play_time", PlayTime(h.frames));
    json.Member("checksum", h.checksum);
    json.Member("extra", h.extra);
    json.Member("body_bytes", BodyBytes(h));
    json.End();
}

Json EntryJson(const PaneSlots& slots, int k)
{
    // Parses what WriteEntry writes, so an entry has the same members in the same order in both
    // forms. The text is complete before json is destroyed, since ending the entry's object
    // flushes it.
    std::string text;
    JsonWriter json(text, false);
    WriteEntry(json, slots, k);
    return Json::parse(text);
}

namespace
{

// What a read could not show, from the findings a load names: each fact
// null when there is none, the last of a kind when there are several.
void WriteUnshown(JsonWriter& json, const PaneSlots& slots, const Unshown& unshown)
{
    std::optional<Finding> pastForty, afterEnd, bodyCut, filler, trailing;
    for (const Finding& f : LoadFindings(slots, unshown))
    {
        switch (f.kind)
        {
        case FindingKind::PastForty:
            pastForty = f;
            break;
        case FindingKind::AfterChainEnd:
            afterEnd = f;
            break;
        case FindingKind::BodyCut:
            bodyCut = f;
            break;
        case FindingKind::FillerBytes:
            filler = f;
            break;
        case FindingKind::TrailingBytes:
            trailing = f;
            break;
        default:
            break;
        }
    }
    // An object of offset and count, named as the fact names them.
    const auto place = [&](const char* key, const std::optional<Finding>& f, const char* count)
    {
        // The key is written even without a finding, so a script finds the same members for each
        // image and tests them for null.
        json.Key(key);
        if (!f)
            return json.Null();
        json.Object();
        json.Member("offset", f->offset);
        json.Key(count);
        json.Number(f->count);
        json.End();
    };

    json.Object();
    json.Key("more_than_40_from");
    if (pastForty)
        json.Number(pastForty->offset);
    else
        json.Null();
    place("after_chain_end", afterEnd, "blocks");
    json.Key("body_cut_short");
    if (bodyCut)
    {
        json.Object();
        json.Member("line", bodyCut->block + 1);
        json.Member("offset", bodyCut->offset);
        // The finding's count takes in the block's header, which is taken off to leave the bytes
        // of the body.
        json.Member("body_bytes_there", bodyCut->count - kHeaderSize);
        json.End();
    }
    else
        json.Null();
    place("not_zero_after_chain_end", filler, "bytes");
    place("past_image_end", trailing, "bytes");
    json.End();
}

} // namespace

void WriteListing(JsonWriter& json, const PaneSlots& slots, const Unshown& unshown)
{
    // Starts with a key, so the caller must have an object open and must end it, as ListingText
    // does.
    json.Key("entries");
    json.Array();
    const int count = CountSlots(slots);
    for (int k = 0; k < count; ++k)
        WriteEntry(json, slots, k);
    json.End();
    // The statistics need the headers alone: the bodies are not copied.
    SlotTable table;
    for (std::size_t k = 0; k < slots.size(); ++k)
        table.pane(Pane::Destination)[k].header = slots[k].header;
    const DestStats stats = ComputeDestStats(table);
    json.Member("free_space", stats.freeBytes);
    json.Member("used_space", stats.used);
    json.Member("used_percent", stats.percent);
    json.Member("free_slots", stats.freeSlots);
    json.Key("magic");
    json.Bool(!unshown.noMagic);
    json.Key("not_loaded");
    WriteUnshown(json, slots, unshown);
}

std::string ListingText(const PaneSlots& slots, const Unshown& unshown)
{
    std::string text;
    JsonWriter json(text, true);
    json.Object();
    WriteListing(json, slots, unshown);
    json.End();
    return text;
}

std::string DumpJson(const Json& json)
{
    // Indents by 2, the layout JsonWriter follows, and leaves valid UTF-8 unescaped. With the
    // replace handler, invalid bytes become U+FFFD; the library's default would throw.
    return json.dump(2, ' ', false, Json::error_handler_t::replace);
}

} // namespace tarnwick::cli
