#include "settings/settings.h"

#include "image/locked_replace.h"
#include "io/file_status.h"
#include "io/paths.h"
#include "io/profile_bytes.h"
#include "io/replace.h"
#include "io/user_folders.h"

#include <cerrno>

namespace tarnwick
{
namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// One line of the text: [begin, end) is its content, [end, next) its line
// ending (empty on a last line that has none).
struct Line
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

Line LineAt(std::string_view text, std::size_t begin)
{
    Line line{begin, begin, begin};
    while (line.end < text.size() && !IsLineBreak(text[line.end]))
        ++line.end;
    line.next = line.end;
    if (line.next < text.size() && text[line.next] == '\r')
        ++line.next;
    if (line.next < text.size() && text[line.next] == '\n')
        ++line.next;
    return line;
}

enum class LineKind
{
    Other,
    Section,
    Key,
};

// What a line holds. For a key line, name is the key and valueBegin the offset
// in the text where its value starts (after "=" and the blanks that follow it).
struct ParsedLine
{
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::size_t valueBegin = 0;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

ParsedLine ParseLine(std::string_view text, const Line& line)
{
    std::string_view content = text.substr(line.begin, line.end - line.begin);
    // Editors may put a byte order mark before the first line; it names nothing.
    if (line.begin == 0 && content.starts_with(kByteOrderMark))
        content.remove_prefix(kByteOrderMark.size());
    const std::string_view trimmed = Trim(content);
    if (trimmed.starts_with('['))
    {
        // "[name]"; text after the "]" is ignored, and a "[" line without one
        // is neither a section nor a key.
        const std::size_t close = trimmed.find(']');
        if (close == std::string_view::npos)
            return {};
        return {LineKind::Section, Trim(trimmed.substr(1, close - 1)), 0};
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::size_t valueBegin = static_cast<std::size_t>(content.data() - text.data()) + equals + 1;
    while (valueBegin < line.end && IsBlank(text[valueBegin]))
        ++valueBegin;
    return {LineKind::Key, Trim(content.substr(0, equals)), valueBegin};
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

bool HasQuotePair(std::string_view s)
{
    return s.size() >= 2 && IsQuote(s.front()) && s.front() == s.back();
}

std::string_view Unquote(std::string_view value)
{
    value = Trim(value);
    if (HasQuotePair(value))
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string Quoted(std::string_view value)
{
    const bool blankEnds = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    if (!blankEnds && !HasQuotePair(value))
        return std::string(value);
    std::string out = "\"";
    out += value;
    out += '"';
    return out;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsPlainName(std::string_view name)
{
    return !name.empty() && !HasLineBreak(name) && Trim(name).size() == name.size();
}

bool IsSectionName(std::string_view section)
{
    return IsPlainName(section) && section.find(']') == std::string_view::npos;
}

bool IsKeyName(std::string_view key)
{
    return IsPlainName(key) && key.find('=') == std::string_view::npos && !key.starts_with('[');
}

// Where key of section is in the text, or where it would go.
struct Place
{
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;               // when keyFound
    std::size_t valueBegin = 0; // when keyFound
    std::size_t insertAt = 0;   // when sectionFound: after its header or its last key line
};

// Only the first section of that name is looked at, and in it the first key.
Place Locate(std::string_view text, std::string_view section, std::string_view key)
{
    Place place;
    for (std::size_t pos = 0; pos < text.size();)
    {
        const Line line = LineAt(text, pos);
        pos = line.next;
        const ParsedLine parsed = ParseLine(text, line);
        if (parsed.kind == LineKind::Section)
        {
            if (place.sectionFound)
                break;
            if (SameName(parsed.name, section))
            {
                place.sectionFound = true;
                place.insertAt = line.next;
            }
        }
        else if (parsed.kind == LineKind::Key && place.sectionFound)
        {
            if (SameName(parsed.name, key))
            {
                place.keyFound = true;
                place.keyLine = line;
                place.valueBegin = parsed.valueBegin;
                break;
            }
            place.insertAt = line.next;
        }
    }
    return place;
}

// New lines follow the file's first line ending.
std::string_view LineEnding(std::string_view text, std::string_view newLine)
{
    const std::size_t first = text.find_first_of("\r\n");
    if (first == std::string_view::npos)
        return newLine;
    const Line line = LineAt(text, first);
    return text.substr(line.end, line.next - line.end);
}

bool EndsInsideLine(std::string_view text)
{
    return !text.empty() && !IsLineBreak(text.back());
}

} // namespace

std::optional<Refusal> CheckSetting(std::string_view section, std::string_view key,
                                    std::string_view value)
{
    if (HasLineBreak(value))
        return refuse::BadValue{};
    if (!IsSectionName(section) || !IsKeyName(key))
        return refuse::BadName{};
    return std::nullopt;
}

std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key)
{
    // A name that no write can produce matches nothing, so "[]" or "=x" never answer.
    if (!IsSectionName(section) || !IsKeyName(key))
        return {};
    const Place place = Locate(text, section, key);
    if (!place.keyFound)
        return {};
    return std::string(
        Unquote(text.substr(place.valueBegin, place.keyLine.end - place.valueBegin)));
}

std::optional<std::string> WriteProfileString(std::string_view text, std::string_view section,
                                              std::string_view key, std::string_view value,
                                              std::string_view newLine)
{
    if (CheckSetting(section, key, value))
        return std::nullopt;
    const Place place = Locate(text, section, key);
    const std::string_view eol = LineEnding(text, newLine);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (place.keyFound)
    {
        // Only the value changes: the key keeps its spelling, its spacing and
        // its line ending.
        out.append(text.substr(0, place.valueBegin));
        out += Quoted(value);
        out.append(text.substr(place.keyLine.end));
        return out;
    }
    const std::size_t insertAt = place.sectionFound ? place.insertAt : text.size();
    out.append(text.substr(0, insertAt));
    if (insertAt == text.size() && EndsInsideLine(text))
        out += eol;
    if (!place.sectionFound)
    {
        out += '[';
        out += section;
        out += ']';
        out += eol;
    }
    out += key;
    out += '=';
    out += Quoted(value);
    // A lone CR right before an LF would fuse with it into one CRLF and
    // swallow the line that follows.
    const bool lfFollows = text.substr(insertAt).starts_with('\n');
    out += (eol == "\r" && lfFollows) ? std::string_view("\r\n") : eol;
    out.append(text.substr(insertAt));
    return out;
}

std::string ReadSetting(const std::string& file, std::string_view section, std::string_view key,
                        FileSystem& fs)
{
    const OnDisk read = ReadOnDisk(file, fs);
    if (read.error != 0)
        return {};
    return FromProfileBytes(
        ReadProfileString(std::string(read.bytes.begin(), read.bytes.end()), section, key));
}

namespace
{

// One key's part in the locked replace: the file's text with the key set, made
// anew from whatever the file holds under the lock.
class KeyWriter : public ReplaceWriter
{
  public:
    KeyWriter(std::string_view section, std::string_view key, std::string_view value)
        : section_(section), key_(key), value_(ToProfileBytes(value))
    {
    }

    // Made anew from what the file holds, so a sibling's change is kept.
    bool AgainWhenChanged() const override { return true; }
    // The settings file has no backups; a killed writer's copy is only ours.
    bool OnlyOursUnderTempNames() const override { return true; }

    std::vector<std::uint8_t> BytesFor(const OnDisk& there) override
    {
        const std::string_view text(reinterpret_cast<const char*>(there.bytes.data()),
                                    there.bytes.size());
        // Checked before the write began, so never refused here.
        const std::string written =
            WriteProfileString(text, section_, key_, value_, kProfileLineEnd)
                .value_or(std::string(text));
        return {written.begin(), written.end()};
    }

  private:
    std::string_view section_;
    std::string_view key_;
    std::string value_;
};

} // namespace

ReplaceOutcome WriteSetting(const std::string& file, std::string_view section, std::string_view key,
                            std::string_view value, FileSystem& fs)
{
    if (const std::optional<Refusal> refused = CheckSetting(section, key, value))
    {
        end::Refused refusal;
        refusal.why = *refused;
        return refusal;
    }
    // A sibling tool that rewrites the file without a lock makes the write
    // start over from its text.
    ReplaceRequest request{file, BackupPlace{std::string(), fs, nullptr}};
    request.policy = BackupPolicy::None;
    KeyWriter writer(section, key, value);
    AnswerNo answers;
    return LockedReplace(request, writer, answers);
}

namespace
{

// Each key of an INI text with its value, in the file's order.
template <class Visit> void ForEachKey(std::string_view text, Visit visit)
{
    std::string_view section;
    for (std::size_t pos = 0; pos < text.size();)
    {
        const Line line = LineAt(text, pos);
        pos = line.next;
        const ParsedLine parsed = ParseLine(text, line);
        if (parsed.kind == LineKind::Section)
            section = parsed.name;
        else if (parsed.kind == LineKind::Key && !section.empty())
            visit(section, parsed.name,
                  Unquote(text.substr(parsed.valueBegin, line.end - parsed.valueBegin)));
    }
}

std::string AsText(const OnDisk& read)
{
    return std::string(read.bytes.begin(), read.bytes.end());
}

// The keys of the file this program kept before that file lacks; the former
// file goes once every one of them is in.
void TakeOver(const std::string& file, const std::string& former, FileSystem& fs)
{
    const OnDisk old = ReadOnDisk(former, fs);
    if (old.error != 0 || !old.id.exists)
        return;
    // Written by this program as UTF-8 on every system.
    const std::string text = AsText(old);
    bool allIn = true;
    ForEachKey(text,
               [&](std::string_view section, std::string_view key, std::string_view value)
               {
                   if (!ReadSetting(file, section, key, fs).empty())
                       return;
                   allIn =
                       As<end::Written>(WriteSetting(file, section, key, value, fs)) != nullptr &&
                       allIn;
               });
    if (allIn)
        fs.Remove(former);
}

} // namespace

std::string SharedSettingsFile(FileSystem& fs)
{
    const SettingsPlace place = SettingsFilePlace(kSettingsFileName);
    if (!place.copyOf.empty())
    {
        fs.MakeFolders(FolderOf(place.file), FolderAccess::Shared);
        const OnDisk copy = ReadOnDisk(place.file, fs);
        const OnDisk shared = copy.id.exists ? OnDisk{} : ReadOnDisk(place.copyOf, fs);
        if (!copy.id.exists && copy.error == 0 && shared.error == 0 && shared.id.exists)
            ReplaceFile(place.file, shared.bytes, fs);
    }
    if (!place.former.empty() && PathKey(place.former) != PathKey(place.file))
        TakeOver(place.file, place.former, fs);
    return place.file;
}

} // namespace tarnwick
