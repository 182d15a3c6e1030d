// check: the image's length, its chain of blocks and its end filler.
#include "cli/check.h"

#include "cli/command.h"
#include "cli/images.h"
#include "cli/json_images.h"
#include "cli/texts.h"
#include "display/messages.h"
#include "image/image_check.h"

#include <memory>

namespace tarnwick::cli
{

namespace
{

struct CheckOptions
{
    JsonForm form;
};

// "card.sav: offset 3400: ", so that each line says the file it is about.
std::string LinePrefix(const std::string& image, const Finding& finding)
{
    std::string prefix = ShownName(image) + ": ";
    // A negative offset means the finding has no place in the file. Offset 0 is a real place and
    // is printed.
    if (finding.offset >= 0)
        prefix += "offset " + std::to_string(finding.offset) + ": ";
    return prefix;
}

// Gives one line per finding, in CheckImage's order. parsed must come from the same bytes and
// length, because the findings draw on all three and FindingLine looks up titles in its slots.
std::vector<std::string> LinesOf(const std::string& image, std::span<const std::uint8_t> bytes,
                                 std::int64_t length, const ParsedImage& parsed)
{
    std::vector<std::string> lines;
    for (const Finding& finding : CheckImage(bytes, length, parsed))
        lines.push_back(LinePrefix(image, finding) +
                        FindingLine(finding, parsed.slots, &ShownTitle));
    return lines;
}

// The key of a finding's kind, as the listing's JSON names what it could not
// show.
const char* KindKey(FindingKind kind)
{
    // There is no default label, so a compiler can warn when a new kind lacks a key. A value
    // outside the cases falls through to the empty key below.
    switch (kind)
    {
    case FindingKind::NoMagic:
        return "no_magic";
    case FindingKind::Length:
        return "length";
    case FindingKind::BodyCut:
        return "body_cut_short";
    case FindingKind::PastForty:
        return "more_than_40";
    case FindingKind::AfterChainEnd:
        return "after_chain_end";
    case FindingKind::HeaderCut:
        return "header_cut_short";
    case FindingKind::FillerCount:
        return "filler_count";
    case FindingKind::FillerBytes:
        return "not_zero_after_chain_end";
    case FindingKind::TrailingBytes:
        return "past_image_end";
    }
    return "";
}

// Writes one whole object: kind and offset for every finding, then the members its kind calls for,
// then the sentence. Which of count, expected and block carry meaning depends on the kind, so a
// new kind needs a case both here and in KindKey.
void WriteFinding(JsonWriter& json, const Finding& f, const ParsedImage& parsed)
{
    json.Object();
    json.Member("kind", KindKey(f.kind));
    json.Key("offset");
    // The offset key is already written, so one value has to follow it; null stands for no offset.
    if (f.offset >= 0)
        json.Number(f.offset);
    else
        json.Null();
    // The entry a block is, when it is one of the 40 the reader takes.
    const auto line = [&]
    {
        json.Key("line");
        if (f.block >= 0 && f.block < kMaxEntries)
            json.Number(f.block + 1);
        else
            json.Null();
        json.Member("block", f.block + 1);
    };
    switch (f.kind)
    {
    case FindingKind::NoMagic:
        break;
    case FindingKind::Length:
        json.Member("bytes", f.count);
        break;
    case FindingKind::BodyCut:
        line();
        // count and expected include the block's header, which is taken off to leave body bytes.
        // If the file ends inside the header the difference is negative, so it is held at 0.
        json.Member("body_bytes_there", std::max<std::int64_t>(0, f.count - kHeaderSize));
        json.Member("body_bytes", f.expected - kHeaderSize);
        break;
    case FindingKind::PastForty:
        json.Member("blocks", f.count);
        json.Key("at_least");
        json.Bool(f.atLeast);
        break;
    case FindingKind::AfterChainEnd:
        line();
        json.Member("blocks", f.count);
        break;
    case FindingKind::HeaderCut:
        json.Member("bytes_there", f.count);
        break;
    case FindingKind::FillerCount:
        json.Member("zeros", f.expected);
        json.Member("bytes", f.count);
        break;
    case FindingKind::FillerBytes:
    case FindingKind::TrailingBytes:
        json.Member("bytes", f.count);
        break;
    }
    json.Member("text", FindingLine(f, parsed.slots, &ShownTitle));
    json.End();
}

// One image's file, read into what the last image's read left.
struct CheckRun
{
    // Both methods refill this before using it, so nothing they report comes from an earlier
    // image.
    FileBytes file;

    // Adds one image's members to the JSON object the caller has open. A failed read returns
    // nullopt before any member is written; otherwise the result is the image's exit code.
    std::optional<int> Members(const Context& ctx, JsonWriter& json, const std::string& image)
    {
        int code = kDone;
        if (!ReadInputFile(ctx, image, kCheckedBytes, file, code))
            return std::nullopt;
        // The bytes may be only the start of the file, so its full length goes along separately.
        const ParsedImage parsed = ParseHeaders(file.bytes, file.length);
        const std::vector<Finding> found = CheckImage(file.bytes, file.length, parsed);
        json.Member("length", file.length);
        json.Key("magic");
        json.Bool(!parsed.unshown.noMagic);
        json.Member("entry_count", CountSlots(parsed.slots));
        json.Key("clean");
        json.Bool(found.empty());
        json.Key("findings");
        json.Array();
        for (const Finding& f : found)
            WriteFinding(json, f, parsed);
        json.End();
        return found.empty() ? kDone : kRefused;
    }

    // What is unusual about the image, or the line that says it is clean.
    int Lines(const Context& ctx, const std::string& image)
    {
        int code = kDone;
        if (!ReadInputFile(ctx, image, kCheckedBytes, file, code))
            return code;
        // One read of the chain serves the findings and the count.
        const ParsedImage parsed = ParseHeaders(file.bytes, file.length);
        const std::vector<std::string> found = LinesOf(image, file.bytes, file.length, parsed);
        // Findings are the command's results, so they go to out, while failures to read go to err.
        for (const std::string& line : found)
            ctx.out << line << '\n';
        // Any finding makes the exit code 1 and leaves out the closing line with the entry count.
        if (!found.empty())
            return kRefused;
        const int entries = CountSlots(parsed.slots);
        ctx.out << ShownName(image) << ": a clean image with " << entries
                << (entries == 1 ? " entry." : " entries.") << '\n';
        return kDone;
    }
};

} // namespace

// The same findings for a caller that already holds the bytes: it reads no file, and an image
// without findings gives an empty list, not a line saying so.
std::vector<std::string> CheckLines(std::span<const std::uint8_t> bytes, std::int64_t length)
{
    return LinesOf("", bytes, length, ParseHeaders(bytes, length));
}

Run SetupCheck(Options& sub)
{
    // The parser fills the options after this function has returned, so the Run shares ownership
    // of them.
    auto o = std::make_shared<CheckOptions>();
    const Arg images = sub.AddWords("IMAGE", "The images to check").Required();
    AddJsonForms(sub, o->form, "findings");
    return [o, images](Context& ctx) -> int
    {
        // One CheckRun serves every image in turn. The lambda below may hold it by reference
        // because PrintJsonImages calls it before this scope ends.
        CheckRun run;
        if (o->form.any())
            return PrintJsonImages(ctx, images.Words(), o->form,
                                   [&](const Context& c, JsonWriter& json, const std::string& image)
                                   { return run.Members(c, json, image); });
        // Each line names its file, so the images need no headings.
        int worst = kDone;
        // A bad image does not stop the rest. The exit codes rise with severity, so the largest
        // wins: a clean image (0), one with findings (1) and an unreadable one (3) end in 3.
        for (const std::string& image : images.Words())
            worst = std::max(worst, run.Lines(ctx, image));
        return worst;
    };
}

} // namespace tarnwick::cli
