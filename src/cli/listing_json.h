// The listing and the details as JSON, for scripts.
#pragma once

#include "image/save_image.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::cli
{

using Json = nlohmann::ordered_json;

// JSON text appended to text as it is written, with nothing kept but the
// open objects and arrays and the last few bytes: laid out as DumpJson lays
// it out, or on one line. The text is whole once the outermost value ends and
// may be taken away then; the layout goes on. Pretty values may be indented
// as elements depth levels down in text written around them.
class JsonWriter
{
  public:
    JsonWriter(std::string& text, bool pretty, int depth = 0)
        : text_(text), pretty_(pretty), depth_(depth)
    {
    }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    ~JsonWriter() { Flush(); }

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
    // What comes before a value: a comma, a new line and the indent.
    void Next();
    void Quoted(std::string_view value);
    void Written(); // after a value: the text is whole when it was the outermost
    // The bytes not yet appended, so that a value is one append, not one for
    // every piece of it.
    void Put(char c);
    void Put(std::string_view text);
    void Spaces(std::size_t n);
    void Flush();

    std::string& text_;
    bool pretty_;
    int depth_;
    bool afterKey_ = false;
    std::vector<Open> open_;
    std::array<char, 512> held_;
    std::size_t heldBytes_ = 0;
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
