// The command line on arbitrary image bytes: list --json must print JSON
// that parses and holds every entry, the plain listing and the details must
// never pass a control byte to a terminal, and check must never crash.
#include "cli/check.h"
#include "cli/cli.h"
#include "cli/listing_json.h"
#include "fuzz_support.h"
#include "image/save_image.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace tarnwick;
using fuzz::Require;

struct Output
{
    int code = 0;
    std::string out;
};

Output Run(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    Output result;
    result.code = cli::RunCli(args, out, err);
    result.out = out.str();
    return result;
}

// No C0 control but the line break, no DEL, no C1 control in UTF-8.
void RequireSafeForATerminal(const std::string& text, const char* what)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        Require(b >= 0x20 || b == '\n', what);
        Require(b != 0x7F, what);
        if (b == 0xC2 && i + 1 < text.size())
        {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            Require(next < 0x80 || next > 0x9F, what);
        }
    }
}

void WriteScratch(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Require(f != nullptr, "scratch image cannot be written");
    Require(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(), "short write");
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const ParsedImage parsed = ParseImage(bytes);
    const int entries = CountSlots(parsed.slots);

    const std::string text = cli::ListingText(parsed.slots, parsed.unshown);
    const cli::Json listing = cli::Json::parse(text, nullptr, false);
    Require(!listing.is_discarded(), "the listing is no JSON");
    Require(cli::DumpJson(listing) == text, "the listing is not laid out as DumpJson lays it out");
    Require(listing["entries"].size() == static_cast<std::size_t>(entries),
            "the listing lacks entries");
    cli::CheckLines(bytes, static_cast<std::int64_t>(size));

    // The same through the commands, from a file as a user runs them; the
    // argument parsing is costly, so once in a while.
    static unsigned runs = 0;
    if (runs++ % 16 != 0)
        return 0;
    const std::string& path = fuzz::ScratchFile("cli.sav");
    WriteScratch(path, bytes);
    const Output json = Run({"list", "--json", path});
    // A file without the magic is listed, and ends with 1.
    Require(json.code == (parsed.unshown.noMagic ? cli::kRefused : cli::kDone),
            "list --json ended with the wrong status");
    Require(json.out == text + '\n', "list --json differs from the listing");

    const Output plain = Run({"list", path});
    RequireSafeForATerminal(plain.out, "list printed a control byte");
    if (entries > 0)
    {
        const Output shown = Run({"show", path, std::to_string(entries)});
        Require(shown.code == cli::kDone, "show of the last line failed");
        RequireSafeForATerminal(shown.out, "show printed a control byte");
    }
    const Output checked = Run({"check", path});
    Require(checked.code == cli::kDone || checked.code == cli::kRefused, "check failed");
    Require(size == static_cast<std::size_t>(kImageSize) || checked.code == cli::kRefused,
            "check passed an image of the wrong length");
    return 0;
}
