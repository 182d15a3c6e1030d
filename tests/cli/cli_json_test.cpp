// The JSON of the reading commands beyond list: check, backups, and what a
// merge does; and the status of list for a file that is no image.
#include "cli/cli_fixture.h"

#include "cli/listing_json.h"
#include "image/save_image.h"
#include "io/file_system.h"
#include "support/platform.h"
#include "support/table_cases.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
using Json = nlohmann::json;
using Strings = std::vector<std::string>;

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// An image whose file ends inside the body of its second entry.
std::vector<std::uint8_t> CutImage()
{
    std::vector<std::uint8_t> cut = ImageOf({Block(60, 0, "A"), Block(200, 1, "Cut")});
    cut.resize(64 + 48 + 10);
    return cut;
}

// list lists what the reader finds in any file, but a file without the magic
// is no answer to what an image holds.
struct ListCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    int code;
    std::size_t entries;
};

const ListCase kLists[] = {
    {"Image", ImageOf({Block(60, 0, "A")}), 0, 1},
    {"CutShortImage", CutImage(), 0, 2},
    {"EmptyFile", {}, 1, 0},
    {"TextFile", Bytes("hello world, these are notes and no save image at all\n"), 1, 1},
    {"ImageOfZeros", std::vector<std::uint8_t>(kImageSize, 0), 1, 0},
};

class ListStatus : public ProgramTest, public testing::WithParamInterface<ListCase>
{
};

// Strings are checked eight bytes at a time: each byte that needs an escape
// or is no ASCII, at each place in a word, at the end of a string and past
// the last whole word, is written as a dump of the string writes it.
TEST(JsonWriterTest, EveryByteAtEveryPlaceIsWrittenAsADumpWritesIt)
{
    for (const std::size_t length : {1u, 7u, 8u, 9u, 17u, 300u})
    {
        for (std::size_t at = 0; at < std::min<std::size_t>(length, 17); ++at)
        {
            for (int byte = 0; byte < 256; ++byte)
            {
                std::string value(length, 'a');
                value[at] = static_cast<char>(byte);
                std::string text;
                {
                    tarnwick::cli::JsonWriter json(text, false);
                    json.Object();
                    json.Member("v", value);
                    json.Member("k", 1);
                    json.End();
                }
                const std::string dumped = tarnwick::cli::DumpJson(nlohmann::ordered_json(value));
                ASSERT_EQ(text, "{\"v\":" + dumped + ",\"k\":1}")
                    << length << " " << at << " " << byte;
            }
        }
    }
}

TEST_P(ListStatus, IsOneForAFileWithoutTheMagic)
{
    const ListCase& c = GetParam();
    File("i.sav", c.bytes);
    const CliRun text = Run({"list", "@i.sav"});
    EXPECT_EQ(text.code, c.code) << text.err;
    EXPECT_EQ(Lines(text.out).size(), c.entries + 3) << text.out;
    EXPECT_EQ(text.err.find("does not begin as a Marlix save image") != std::string::npos,
              c.code == 1)
        << text.err;
    const CliRun json = Run({"list", "--json", "@i.sav"});
    EXPECT_EQ(json.code, c.code);
    EXPECT_EQ(Json::parse(json.out)["magic"], c.code == 0);
    // With another image, the worst of the two.
    Image("good.sav", {});
    EXPECT_EQ(Run({"list", "--json-lines", "@good.sav", "@i.sav"}).code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Cli, ListStatus, testing::ValuesIn(kLists), test::CaseName());

TEST_F(ProgramTest, CheckJsonHoldsEachFindingAndAgreesWithList)
{
    File("cut.sav", CutImage());
    Image("clean.sav", {Block(60, 0, "A")});
    const CliRun one = Run({"check", "--json", "@cut.sav"});
    EXPECT_EQ(one.code, 1);
    const Json check = Json::parse(one.out);
    EXPECT_FALSE(check.contains("image")) << "one image gives its object alone, as list does";
    EXPECT_EQ(check["length"], 122);
    EXPECT_EQ(check["magic"], true);
    EXPECT_EQ(check["entry_count"], 2);
    EXPECT_EQ(check["clean"], false);
    ASSERT_EQ(check["findings"].size(), 2u) << one.out;
    EXPECT_EQ(check["findings"][0]["kind"], "length");
    EXPECT_TRUE(check["findings"][0]["offset"].is_null());
    EXPECT_EQ(check["findings"][0]["bytes"], 122);
    const Json& cut = check["findings"][1];
    EXPECT_EQ(cut["kind"], "body_cut_short");
    EXPECT_EQ(cut["body_bytes"], 152);
    // The same entry, offset and bytes as the listing says it could not load.
    const Json listed = Json::parse(Run({"list", "--json", "@cut.sav"}).out);
    for (const char* key : {"line", "offset", "body_bytes_there"})
        EXPECT_EQ(cut[key], listed["not_loaded"]["body_cut_short"][key]) << key;
    // And the same words in the text, after the file's name and the offset.
    const CliRun text = Run({"check", "@cut.sav"});
    EXPECT_EQ(Lines(text.out)[1],
              Path("cut.sav") + ": offset 64: " + cut["text"].get<std::string>());
    const CliRun listText = Run({"list", "@cut.sav"});
    EXPECT_NE(listText.err.find(": only 10 of its 152 body bytes are there"), std::string::npos)
        << listText.err;

    const CliRun lines = Run({"check", "--json-lines", "@clean.sav", "@missing.sav", "@cut.sav"});
    EXPECT_EQ(lines.code, 3);
    const Strings objects = Lines(lines.out);
    ASSERT_EQ(objects.size(), 3u) << lines.out;
    const Json clean = Json::parse(objects[0]);
    EXPECT_EQ(clean["image"], Path("clean.sav"));
    EXPECT_EQ(clean["clean"], true);
    EXPECT_TRUE(clean["findings"].empty());
    EXPECT_NE(Json::parse(objects[1])["error"].get<std::string>().find("Could not open"),
              std::string::npos);
    Json last = Json::parse(objects[2]);
    last.erase("image");
    EXPECT_EQ(last, check);
    const Json array = Json::parse(Run({"check", "--json", "@clean.sav", "@cut.sav"}).out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0], clean);
}

// A nightly job over a thousand images, one of them damaged: each line names
// its file, and the status is that of the worst.
TEST_F(ProgramTest, CheckOfManyImagesNamesTheDamagedOne)
{
    if (test::kWindows)
        GTEST_SKIP() << "a command line of 1,000 paths is longer than Windows takes";
    Strings args{"check"};
    for (int i = 0; i < 1000; ++i)
    {
        const std::string name = "s" + std::to_string(i) + ".sav";
        if (i == 617)
            File(name, CutImage());
        else
            Image(name, {Block(60, 0, "A")});
        args.push_back("@" + name);
    }
    const CliRun run = Run(args);
    EXPECT_EQ(run.code, 1);
    const Strings lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1001u);
    Strings damaged;
    for (const std::string& line : lines)
    {
        if (line.find(": a clean image with 1 entry.") == std::string::npos)
            damaged.push_back(line);
    }
    ASSERT_EQ(damaged.size(), 2u);
    for (const std::string& line : damaged)
        EXPECT_EQ(line.rfind(Path("s617.sav") + ": ", 0), 0u) << line;
}

TEST_F(ProgramTest, BackupsJsonGivesEachBackupWithItsEntriesAndWhatChanged)
{
    Image("d.sav", {Block(60, 1, "A", 10), Block(60, 1, "B", 20)});
    ASSERT_EQ(Run({"delete", "@d.sav", "2"}).code, 0);
    Image("none.sav", {});
    const CliRun run = Run({"backups", "--json", "@d.sav"});
    ASSERT_EQ(run.code, 0) << run.err;
    const Json b = Json::parse(run.out);
    EXPECT_EQ(b["folder"], BackupFolder());
    ASSERT_EQ(b["backups"].size(), 1u);
    const Json& one = b["backups"][0];
    EXPECT_EQ(one["number"], 1);
    EXPECT_TRUE(one["time"].is_number());
    EXPECT_NE(one["time_utc"].get<std::string>().find(" UTC"), std::string::npos);
    EXPECT_EQ(one["entry_count"], 2);
    EXPECT_EQ(one["whole"], true);
    EXPECT_EQ(one["entries"][1]["title"], "B");
    EXPECT_EQ(one["entries"][1]["frames"], 20) << "the entry objects of list";
    EXPECT_EQ(one["changes"]["against"], "image");
    EXPECT_EQ(one["changes"]["removed"], Json::array({"B"}));
    EXPECT_TRUE(one["changes"]["added"].empty());

    const CliRun lines = Run({"backups", "--json-lines", "@d.sav", "@none.sav"});
    EXPECT_EQ(lines.code, 0);
    const Strings objects = Lines(lines.out);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(Json::parse(objects[0])["backups"], b["backups"]);
    EXPECT_TRUE(Json::parse(objects[1])["backups"].empty());
}

// Each backup says whether it was written since it was kept, and an image
// without backups names the folders of a file of the same name elsewhere,
// as the text listing does; --json-lines says the same.
enum class Since
{
    Untouched,
    Rewritten,       // the backup holds another whole image now
    MovedAndChanged, // the image moved to b/ and was written again there
    NeverSaved,      // no backups of a file of that name anywhere
};

struct BackupsSinceCase
{
    const char* name;
    Since since;
    bool changed;   // where the backup keeps a record of what it held
    bool elsewhere; // names the folder of a/d.sav's backups
};

const BackupsSinceCase kSince[] = {
    {"Untouched", Since::Untouched, false, false},
    {"Rewritten", Since::Rewritten, true, false},
    {"MovedAndChanged", Since::MovedAndChanged, false, true},
    {"NeverSaved", Since::NeverSaved, false, false},
};

class BackupsSince : public ProgramTest, public testing::WithParamInterface<BackupsSinceCase>
{
};

TEST_P(BackupsSince, JsonSaysWhatTheTextSays)
{
    const BackupsSinceCase& c = GetParam();
    std::filesystem::create_directories(Path("a"));
    std::filesystem::create_directories(Path("b"));
    std::string image = "a/d.sav";
    std::string oldFolder;
    bool recorded = false;
    if (c.since == Since::NeverSaved)
    {
        image = "b/d.sav";
        Image(image, {Block(60, 1, "A")});
    }
    else
    {
        Image(image, {Block(60, 1, "A"), Block(60, 1, "B")});
        ASSERT_EQ(Run({"delete", "@" + image, "1"}).code, 0);
        const std::string backup = BackupFolder() + BackupNames().front();
        oldFolder = std::filesystem::path(backup).parent_path().string() +
                    static_cast<char>(std::filesystem::path::preferred_separator);
        // Windows files keep no record of what a backup held.
        std::string record;
        recorded = RealFileSystem().ReadFolderNote(backup, record) == 0;
        if (c.since == Since::Rewritten)
            WriteAll(backup, ImageOf({Block(60, 1, "C")}));
        if (c.since == Since::MovedAndChanged)
        {
            std::filesystem::rename(Path(image), Path("b/d.sav"));
            image = "b/d.sav";
            Image(image, {Block(60, 1, "C")});
        }
    }

    const CliRun text = Run({"backups", "@" + image});
    const CliRun run = Run({"backups", "--json", "@" + image});
    const CliRun lines = Run({"backups", "--json-lines", "@" + image});
    ASSERT_EQ(run.code, 0) << run.err;
    const Json b = Json::parse(run.out);
    const bool ownBackup = c.since == Since::Untouched || c.since == Since::Rewritten;
    ASSERT_EQ(b["backups"].size(), ownBackup ? 1u : 0u) << run.out;
    if (ownBackup)
    {
        EXPECT_EQ(b["backups"][0].at("changed"), c.changed && recorded) << run.out;
        EXPECT_TRUE(b["backups"][0]["whole"]);
    }
    EXPECT_EQ(text.out.find("changed since it was kept") != std::string::npos,
              c.changed && recorded)
        << text.out;
    EXPECT_EQ(b.at("elsewhere"), c.elsewhere ? Json::array({oldFolder}) : Json::array()) << run.out;
    EXPECT_EQ(text.out.find("elsewhere: \"" + oldFolder + "\"") != std::string::npos, c.elsewhere)
        << text.out;

    Json line = Json::parse(lines.out);
    EXPECT_EQ(line["image"], Path(image));
    line.erase("image");
    EXPECT_EQ(line, b);
}

INSTANTIATE_TEST_SUITE_P(Cli, BackupsSince, testing::ValuesIn(kSince), test::CaseName());

// The backups are read one at a time: one that cannot be compared is passed
// over, and the older one is compared with the newest that can.
TEST_F(ProgramTest, BackupsCompareEachWithTheNextNewerOneThatIsWhole)
{
    Image("d.sav", {Block(60, 1, "A", 10), Block(60, 1, "B", 20), Block(60, 1, "C", 30)});
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run({"delete", "@d.sav", "1"}).code, 0);
    const Json before = Json::parse(Run({"backups", "--json", "@d.sav"}).out);
    ASSERT_EQ(before["backups"].size(), 3u);
    const std::string middle = before["backups"][1]["file"];
    std::vector<std::uint8_t> cut = ReadAll(middle);
    cut.resize(1000);
    WriteAll(middle, cut);

    const Json b = Json::parse(Run({"backups", "--json", "@d.sav"}).out);
    ASSERT_EQ(b["backups"].size(), 3u);
    EXPECT_EQ(b["backups"][0]["changes"]["against"], "image");
    EXPECT_EQ(b["backups"][0]["changes"]["removed"], Json::array({"C"}));
    EXPECT_FALSE(b["backups"][1]["whole"]);
    EXPECT_TRUE(b["backups"][1]["changes"].is_null());
    EXPECT_EQ(b["backups"][2]["changes"]["against"], 1);
    EXPECT_EQ(b["backups"][2]["changes"]["removed"], Json::array({"A", "B"}));

    const Strings lines = Lines(Run({"backups", "@d.sav"}).out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].rfind("2  ", 0), 0u) << "no line of changes after it: " << lines[2];
    EXPECT_EQ(lines[3].rfind("3  ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "   Then: removed \"A\" and \"B\"");
}

TEST_F(ProgramTest, MergeDryRunJsonSaysWhatWouldBeCopiedReplacedAndLeft)
{
    Image("src.sav", {Block(60, 1, "A", 3700), Block(60, 1, "N", 1), Block(48, 2, "CFG"),
                      Block(60, 1, "S", 5, 1)});
    const std::string dest = Image("d.sav", {Block(60, 1, "A", 100), Block(60, 1, "S", 5, 2)});
    const std::vector<std::uint8_t> before = ReadAll(dest);
    const CliRun run =
        Run({"merge", "@src.sav", "--into", "@d.sav", "--newer", "--dry-run", "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadAll(dest), before);
    const Json m = Json::parse(run.out);
    EXPECT_EQ(m["dry_run"], true);
    EXPECT_EQ(m["written"], false);
    EXPECT_EQ(m["copied"],
              Json::parse(R"([{"source_line":2,"title":"N","type":1,"dest_line":3}])"));
    EXPECT_EQ(m["replaced"], Json::parse(R"([{"source_line":1,"title":"A","type":1,
                                             "dest_line":1,"frames_difference":3600}])"));
    EXPECT_EQ(m["left_alone"],
              Json::parse(R"([{"source_line":3,"title":"CFG","type":2,"reason":"cfg"},
                              {"source_line":4,"title":"S","type":1,"dest_line":2,
                               "reason":"same_play_time"}])"));
    EXPECT_TRUE(m["refused"].empty());

    const CliRun written = Run({"merge", "@src.sav", "--into", "@d.sav", "--json"});
    EXPECT_EQ(written.code, 0);
    EXPECT_EQ(Json::parse(written.out)["written"], true);
    EXPECT_EQ(CountSlots(ReadPane(dest)), 3);
}

} // namespace
} // namespace tarnwick::test::cli
