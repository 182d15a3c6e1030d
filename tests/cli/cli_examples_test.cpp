// Every tarnwick-cli example of the README and the manual page, run in order
// as a shell runs it, on fixture images with the built program first on the
// PATH: each must end with 0 and say nothing on standard error.
#include "cli/cli_fixture.h"
#include "io/paths.h"
#include "support/platform.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace tarnwick::test::cli
{
namespace
{

using Strings = std::vector<std::string>;

struct Example
{
    std::string where; // "README.md:212"
    std::string line;
};

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A form such as "tarnwick-cli COMMAND --help" or "restore card.sav
// [NUMBER]" stands for commands; it is no example to run.
bool IsForm(const std::string& line)
{
    const std::string command = line.substr(0, line.find(" #"));
    return std::regex_search(command, std::regex(R"(\b[A-Z]{3,}\b|\[)"));
}

void Add(std::vector<Example>& examples, const std::string& where, const std::string& line)
{
    if (!IsForm(line))
        examples.push_back({where, line});
}

// The lines of its ```sh blocks, and its inline `tarnwick-cli ...` spans
// that are whole command lines.
std::vector<Example> ReadmeExamples(const std::string& path)
{
    std::vector<Example> examples;
    const std::vector<std::string> lines = FileLines(path);
    bool inShell = false;
    const std::regex span("`(tarnwick-cli [^`]+)`");
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const std::string where = "README.md:" + std::to_string(i + 1);
        if (line.rfind("```", 0) == 0)
        {
            inShell = !inShell && line == "```sh";
            continue;
        }
        if (inShell)
        {
            if (line.rfind("tarnwick-cli ", 0) == 0)
                Add(examples, where, line);
            continue;
        }
        // Prose names commands too ("`tarnwick-cli check` names..."): a span
        // is an example when it names an image or asks for the help.
        const std::regex whole(R"(\.sav\b|--help$|--version$)");
        for (auto m = std::sregex_iterator(line.begin(), line.end(), span);
             m != std::sregex_iterator(); ++m)
        {
            if (std::regex_search((*m)[1].str(), whole))
                Add(examples, where, (*m)[1]);
        }
    }
    return examples;
}

// The text a roff line gives for the escapes the page uses.
std::string Unroff(std::string text)
{
    const std::pair<const char*, const char*> escapes[] = {
        {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}, {"\\~", " "}, {"\\&", ""}};
    for (const auto& [from, to] : escapes)
    {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + std::string_view(to).size()))
            text.replace(at, std::string_view(from).size(), to);
    }
    return text;
}

// The lines of its .EX blocks, and the .B and .BR lines that give a whole
// command line ("tarnwick\-cli ..." with an escaped hyphen; the synopsis
// writes its forms plain).
std::vector<Example> ManExamples(const std::string& path)
{
    std::vector<Example> examples;
    const std::vector<std::string> lines = FileLines(path);
    bool inExample = false;
    const std::regex inlineCommand(R"re(^\.BR? "?(tarnwick\\-cli [^"]+?)"?( [.,;:])?$)re");
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const std::string where = "tarnwick-cli.1:" + std::to_string(i + 1);
        std::smatch m;
        if (line == ".EX" || line == ".EE")
            inExample = line == ".EX";
        else if (inExample && line.rfind("tarnwick-cli ", 0) == 0)
            Add(examples, where, Unroff(line));
        else if (std::regex_match(line, m, inlineCommand))
            Add(examples, where, Unroff(m[1]));
    }
    return examples;
}

class ExamplesTest : public CliTest
{
  protected:
    // The images the examples name, in a home of their own.
    void MakeFixtures()
    {
        std::vector<SlotRecord> card = Numbered("Card", 6);
        card.push_back(Block(60, 0, "-Dash-"));
        card.push_back(Block(60, 1,
                             "Red\xA0"
                             "Fox"));
        Image("card.sav", card);
        Image("old.sav", {Block(100, 0, "Old"), Block(80, 1, "Quest of Ages")});
        std::filesystem::create_directory(Path("saves"));
        Image("saves/one.sav", Numbered("One", 2));
        Image("saves/two.sav", {});
    }

    CliRun RunShell(const std::string& line) const
    {
        const std::string bin = TextOf(std::filesystem::path(TARNWICK_CLI_PROGRAM).parent_path());
        const std::string script = "cd '" + Path("") + "' && export HOME='" + Path("") +
                                   "' PATH='" + bin + "':\"$PATH\" && " + line;
        return RunCommand({"/bin/bash", "-o", "pipefail", "-c", script});
    }
};

TEST_F(ExamplesTest, EveryExampleRunsAsWritten)
{
    if (test::kWindows)
        GTEST_SKIP() << "the examples are command lines for a POSIX shell";
    MakeFixtures();
    std::vector<Example> examples = ReadmeExamples(TARNWICK_README);
    const std::vector<Example> man = ManExamples(TARNWICK_CLI_MAN_PAGE);
    // A reader that finds nothing would pass whatever the pages say.
    ASSERT_FALSE(examples.empty());
    ASSERT_FALSE(man.empty());
    examples.insert(examples.end(), man.begin(), man.end());

    for (const Example& e : examples)
    {
        const CliRun run = RunShell(e.line);
        EXPECT_EQ(run.code, 0) << e.where << ": " << e.line << "\n" << run.err;
        // The examples copy into one image, one after another.
        EXPECT_TRUE(OnlyRepeatNotes(run.err)) << e.where << ": " << e.line << "\n" << run.err;
    }
}

} // namespace
} // namespace tarnwick::test::cli
