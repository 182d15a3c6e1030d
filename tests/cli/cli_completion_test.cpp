// The bash completion, run as bash runs it: the completion function on a
// partial command line, in a folder of fixture files, with the built program
// first on the PATH.
#include "cli/cli_fixture.h"

#include "image/block_file.h"
#include "io/paths.h"
#include "support/platform.h"
#include "support/table_cases.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace tarnwick::test::cli
{
namespace
{

using tarnwick::test::PrintTo;
using Strings = std::vector<std::string>;

// Wraps a word so that bash reads it back unchanged. An apostrophe cannot stand inside single
// quotes, so it closes the quote, adds an escaped one and opens the quote again: it's becomes
// 'it'\''s'. An empty word becomes '', which still counts as a word in COMP_WORDS.
std::string SingleQuoted(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class CompletionTest : public CliTest
{
  protected:
    void SetUp() override
    {
        CliTest::SetUp();
        if (test::kWindows)
            GTEST_SKIP() << "the completion is bash's";
    }

    // The files the table's lines complete in; card.sav has two backups.
    void MakeFixtures()
    {
        Image("card.sav",
              {Block(60, 0, "Quest of Ages"), Block(60, 1, "it's \"x\""), Block(60, 1, "42"),
               Block(60, 1, "Quiet"), Block(60, 1, "Gone"), Block(60, 1, "Gone too")});
        for (const char* line : {"6", "5"})
            ASSERT_EQ(RunProgram({"delete", Path("card.sav"), line}).code, 0);
        // The upper-case ending shows that images are matched in any case; notes.txt is there to
        // be left out, and no row offers it.
        Image("OLD.SAV", {Block(60, 0, "Old")});
        File("notes.txt", {'x'});
        File("q.blk", BlockBytes(Block(60, 0, "Q")));
        std::filesystem::create_directory(Path("sub"));
    }

    // What the completion offers for words, the last being completed, in
    // the order it gives them.
    Strings Complete(const Strings& words) const
    {
        const std::string bin = TextOf(std::filesystem::path(TARNWICK_CLI_PROGRAM).parent_path());
        std::string line;
        for (const std::string& w : words)
            line += " " + SingleQuoted(w);
        // The quoting is undone by the script's own parsing, so the completion sees the raw words,
        // open quotes included. COMP_CWORD is the index of the last word, so words must not be
        // empty. The semicolon lets printf run whatever the function returns.
        const std::string script =
            "cd " + SingleQuoted(Path("")) + " && export LC_ALL=C.UTF-8 PATH=" + SingleQuoted(bin) +
            ":\"$PATH\" && source " + SingleQuoted(TARNWICK_BASH_COMPLETION) + " && COMP_WORDS=(" +
            line + ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
            " && _tarnwick_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
        const CliRun run = RunCommand({"/bin/bash", "--norc", "-c", script});
        EXPECT_EQ(run.err, "");
        Strings offered = Lines(run.out);
        // With COMPREPLY empty, printf still writes one line break, which would read as an empty
        // offer.
        std::erase(offered, "");
        return offered;
    }
};

struct CompletionCase
{
    const char* name;
    Strings words;   // after "tarnwick-cli"; the last is the one completed
    Strings offered; // in any order
};

const CompletionCase kCompletions[] = {
    {"Commands",
     {""},
     {"list", "show", "copy", "delete", "move", "export", "import", "diff", "merge", "check",
      "backups", "restore"}},
    {"CommandsByPrefix", {"d"}, {"delete", "diff"}},
    {"ProgramOptions", {"--"}, {"--help", "--version"}},
    {"CommandOptions", {"list", "--json"}, {"--json", "--json-lines"}},
    {"ImagesInAnyCaseAndFolders", {"list", ""}, {"card.sav", "OLD.SAV", "sub"}},
    {"ImagesByPrefix", {"check", "card.sav", "c"}, {"card.sav"}},
    {"BlockFilesAfterTheImage", {"import", "card.sav", ""}, {"q.blk", "sub"}},
    {"AnEntryByLineOrTitle",
     {"show", "card.sav", ""},
     {"1", "2", "3", "4", "Quest\\ of\\ Ages", "it\\'s\\ \\\"x\\\"", "Quiet"}},
    {"ATitleByPrefix", {"copy", "card.sav", "1", "Que"}, {"Quest\\ of\\ Ages"}},
    {"ATitleInsideAQuote", {"delete", "card.sav", "\"Qu"}, {"Quest of Ages", "Quiet"}},
    {"ALineByPrefix", {"--dry-run", "move", "card.sav", "4"}, {"4"}},
    {"EntriesOfAQuotedImage", {"show", "'card.sav'", "Qui"}, {"Quiet"}},
    {"NoEntriesOfAFileThatIsNotThere", {"show", "gone.sav", ""}, {}},
    {"CopysDestination", {"copy", "card.sav", "1", "--to", ""}, {"card.sav", "OLD.SAV", "sub"}},
    {"MovesLine", {"move", "card.sav", "1", "--to", ""}, {"1", "2", "3", "4"}},
    {"ExportsFolder", {"export", "card.sav", "1", "--to", ""}, {"sub"}},
    {"AfterDoubleDash", {"diff", "--", "card.sav", ""}, {"card.sav", "OLD.SAV", "sub"}},
    {"NothingPastTheArguments", {"diff", "card.sav", "OLD.SAV", ""}, {}},
    {"AValueJoinedToItsOption", {"export", "card.sav", "--to", "=", ""}, {"sub"}},
    {"AfterAJoinedValue", {"show", "--json", "card.sav", "Quest"}, {"Quest\\ of\\ Ages"}},
    {"ArgumentsAfterAJoinedValue", {"copy", "--to", "=", "OLD.SAV", "card.sav", "4"}, {"4"}},
    {"BackupNumbers", {"restore", "card.sav", ""}, {"1", "2"}},
};

class CompletionTable : public CompletionTest, public testing::WithParamInterface<CompletionCase>
{
};

TEST_P(CompletionTable, OffersWhatTheWordMayBe)
{
    MakeFixtures();
    Strings words{"tarnwick-cli"};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    Strings offered = Complete(words);
    Strings want = GetParam().offered;
    std::sort(offered.begin(), offered.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(offered, want);
}

INSTANTIATE_TEST_SUITE_P(Cli, CompletionTable, testing::ValuesIn(kCompletions), test::CaseName());

// The options offered are those the program takes, command by command.
TEST_F(CompletionTest, OffersEachCommandsOwnOptions)
{
    // Takes help lines indented by exactly two spaces, with or without -h in front: "  -h,--help"
    // yields --help. The name ends at the first character that is neither a small letter nor a
    // hyphen, so a value's name is not captured.
    const std::regex option(R"(^  (?:-h,)?(--[a-z-]+))");
    for (const std::string command : {"list", "show", "copy", "delete", "move", "export", "import",
                                      "diff", "merge", "check", "backups", "restore"})
    {
        Strings taken;
        std::istringstream help(RunProgram({command, "--help"}).out);
        for (std::string line; std::getline(help, line);)
        {
            std::smatch m;
            if (std::regex_search(line, m, option))
                taken.push_back(m[1]);
        }
        Strings offered = Complete({"tarnwick-cli", command, "--"});
        std::sort(taken.begin(), taken.end());
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, taken) << command;
    }
}

// A name that is not UTF-8 and a folder of 10,000 other files.
TEST_F(CompletionTest, FindsTheImagesAmongManyFilesWhateverTheirBytes)
{
    // The bytes FF and FE occur in no UTF-8 text, and Complete runs bash in a UTF-8 locale, so the
    // name must come through undecoded.
    Image("\xFF\xFE.sav", {});
    // These names share their first letter with f5.sav, so the prefix "f" alone cannot pick out
    // the image.
    for (int i = 0; i < 10000; ++i)
        File("f" + std::to_string(i) + ".txt", {});
    Image("f5.sav", {});
    Strings images = Complete({"tarnwick-cli", "list", ""});
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (Strings{"f5.sav", "\xFF\xFE.sav"}));
    EXPECT_EQ(Complete({"tarnwick-cli", "list", "f"}), (Strings{"f5.sav"}));
}

} // namespace
} // namespace tarnwick::test::cli
