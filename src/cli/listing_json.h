// The listing and the details as JSON, for scripts.
#pragma once

#include "image/save_image.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::cli
{

using Json = nlohmann::ordered_json;

// JSON text appended to text as it is written, with nothing kept but the
// open objects and arrays: laid out as DumpJson lays it out, or on one line.
// The text may be taken away between values; the layout goes on. Pretty
// values may be indented as elements depth levels down in text written
// around them.
class JsonWriter
{
  public:
    JsonWriter(std::string& text, bool pretty, int depth = 0)
        : text_(text), pretty_(pretty), depth_(depth)
    {
    }

    void Object();
    void Array();
    void End();                     // of the innermost open object or array
    void Key(std::string_view key); // of plain ASCII letters, digits and _
    void Number(std::int64_t value);
    void Bool(bool value);
    void Null();
    void String(std::string_view value);
    // A key and its value.
    void Member(std::string_view key, std::string_view value);
    void Member(std::string_view key, std::int64_t value);

  private:
    struct Open
    {
        char close;
        bool any = false; // a member or element written
    };
    class Piece;
    void Next(Piece& piece);
    void KeyIn(Piece& piece, std::string_view key);
    void QuotedIn(Piece& piece, std::string_view value);
    void Quoted(std::string_view value);

    std::string& text_;
    bool pretty_;
    int depth_;
    bool afterKey_ = false;
    std::vector<Open> open_;
};

// Entry k of the slots, its line being k + 1; as a value, for output that
// puts entries beside each other.
void WriteEntry(JsonWriter& json, const PaneSlots& slots, int k);
Json EntryJson(const PaneSlots& slots, int k);

// Every entry and the destination statistics of the slots, and what the read
// could not show of the image: each fact null when there is none.
// WriteListing writes them as members of an object already begun;
// ListingText is the object alone, laid out as DumpJson lays it out.
void WriteListing(JsonWriter& json, const PaneSlots& slots, const Unshown& unshown = {});
std::string ListingText(const PaneSlots& slots, const Unshown& unshown = {});

// Text that holds only valid UTF-8 whatever the bytes: paths may hold any.
std::string DumpJson(const Json& json);

} // namespace tarnwick::cli
