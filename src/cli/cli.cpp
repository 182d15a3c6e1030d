#include "cli/cli.h"

#include "cli/command.h"
#include "cli/images.h"
#include "cli/texts.h"
#include "cli/usage.h"
#include "display/messages.h"
#include "io/write_lock.h"
#include "version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace tarnwick::cli
{

namespace
{

constexpr std::array<Command, 12> kCommands{{
    {"list", "List an image's entries and the statistics", &SetupList},
    {"show", "Show the five detail lines of one entry", &SetupShow},
    {"copy", "Append entries of one image to another and save it", &SetupCopy},
    {"delete", "Delete entries of an image and save it", &SetupDelete},
    {"move", "Move entries of an image up, down or to a line and save it", &SetupMove,
     "(--up | --down | --to LINE)"},
    {"export", "Write entries as block files", &SetupExport, "(FILE | --to FOLDER)"},
    {"import", "Append block files to an image and save it", &SetupImport},
    {"diff", "Say which of two images holds the newer copy of each save", &SetupDiff},
    {"merge", "Copy into an image the entries another holds and it lacks (or holds older)",
     &SetupMerge},
    {"check", "Say what is unusual about an image", &SetupCheck},
    {"backups", "List the backups kept of an image", &SetupBackups},
    {"restore", "Put a backup of an image back, keeping the current file as a backup",
     &SetupRestore},
}};

const Command* FindCommand(const std::string& name)
{
    for (const Command& c : kCommands)
    {
        if (name == c.name)
            return &c;
    }
    return nullptr;
}

std::string CommandNames()
{
    std::string names;
    for (const Command& c : kCommands)
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

// One line: what is wrong, and where the usage is told.
int UsageFailure(const std::string& message, const std::string& command, std::ostream& err)
{
    err << kProgramName << ": " << message << " " << HelpText(command) << "\n";
    return kUsage;
}

bool AsksFor(std::span<const std::string> args, std::initializer_list<std::string_view> options)
{
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::any_of(args.begin(), end,
                       [&](const std::string& a)
                       { return std::find(options.begin(), options.end(), a) != options.end(); });
}

bool AsksForHelp(std::span<const std::string> args)
{
    return AsksFor(args, {"-h", "--help"});
}

bool AsksForHelpOrVersion(std::span<const std::string> args)
{
    return AsksFor(args, {"-h", "--help", "--version"});
}

int Parse(std::vector<std::string> args, std::ostream& out, std::ostream& err, FileSystem& fs)
{
    CLI::App app{"Lists, checks and edits the save-RAM images (.sav) of the Marlix handheld "
                 "emulator, as the Tarnwick window does.",
                 kProgramName};
    app.set_version_flag("--version", std::string(kProgramName) + " " + kVersion);
    // "/saves/a.sav" and "C:/a.sav" are paths on every system; the
    // subcommands take this over when they are added.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.formatter(std::make_shared<UsageFormatter>());

    std::vector<std::pair<CLI::App*, Run>> runs;
    const auto add = [&](const Command& c)
    {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        sub->footer(CommandFooter(c.name));
        Options options(*sub);
        runs.emplace_back(sub, c.setup(options));
    };
    const auto addAll = [&]
    {
        for (const Command& c : kCommands)
            add(c);
    };

    // Building every command's options is most of the start, so only the
    // command named is built when that is sure without them: the line begins
    // with its name, or holds only options. An option that takes a value may
    // take "--" as it, and so show a name after it.
    std::optional<std::size_t> at = CommandAt(args, {});
    if (at == 0)
    {
        if (const Command* c = FindCommand(args.front()))
            add(*c);
    }
    else if (!at && std::find(args.begin(), args.end(), "--") == args.end())
    {
        // The help lists every command.
        if (AsksForHelp(args))
            addAll();
    }
    else
    {
        // Which options take a value decides where the name is.
        addAll();
        at = CommandAt(args, ValueOptions(app));
    }
    const bool named = at.has_value();
    const std::string word = named ? args[*at] : "";
    if (named && !FindCommand(word))
        return UsageFailure("there is no command " + QuotedName(word) + "; the commands are " +
                                CommandNames() + ".",
                            "", err);
    if (!named && !AsksForHelpOrVersion(args))
        return UsageFailure("no command given; the commands are " + CommandNames() + ".", "", err);
    // The name first, as the parser takes it: in place, for the line may
    // name thousands of images.
    if (named)
        std::rotate(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(*at),
                    args.begin() + static_cast<std::ptrdiff_t>(*at) + 1);
    // A command's options are checked unless its help is asked for; it has
    // no --version.
    if (named && !AsksForHelp(args))
    {
        const std::optional<std::string> problem =
            UsageProblem(*app.get_subcommand(word), std::span(args).subspan(1));
        if (problem)
            return UsageFailure(*problem, word, err);
    }
    std::reverse(args.begin(), args.end());
    // A writer waits for another's lock as long as --wait says, and says
    // after a second what it waits for.
    SetLockWait({kDefaultLockWaitMs, [&err](const std::string& held)
                 {
                     err << kProgramName << ": " << LockWaitMessage(held) << "\n";
                     err.flush();
                 }});
    try
    {
        app.parse(args);
    }
    catch (const CLI::Success& e)
    {
        return app.exit(e, out, err);
    }
    catch (const CLI::ParseError& e)
    {
        // The checks above leave nothing for the parser to refuse; should it,
        // its words are shown as a name would be.
        return UsageFailure("the command line is wrong: " + ShownName(e.what()) + ".", word, err);
    }

    Context ctx{out, err, fs};
    for (auto& [sub, run] : runs)
    {
        if (sub->parsed())
            return run(ctx);
    }
    return UsageFailure("no command given.", "", err);
}

} // namespace

Arg Arg::Required()
{
    option_->required();
    return *this;
}

Arg Arg::TypeName(const std::string& name)
{
    option_->type_name(name);
    return *this;
}

Arg Arg::OptionText(const std::string& text)
{
    option_->option_text(text);
    return *this;
}

Arg Arg::Excludes(Arg other)
{
    option_->excludes(other.option_);
    return *this;
}

std::size_t Arg::Count() const
{
    return option_->count();
}

const std::vector<std::string>& Arg::Words() const
{
    return option_->results();
}

Arg Options::Add(const std::string& name, std::string& into, const std::string& help)
{
    return Arg(app_.add_option(name, into, help));
}

Arg Options::Add(const std::string& name, int& into, const std::string& help)
{
    return Arg(app_.add_option(name, into, help));
}

Arg Options::Add(const std::string& name, std::vector<std::string>& into, const std::string& help)
{
    return Arg(app_.add_option(name, into, help));
}

Arg Options::AddWords(const std::string& name, const std::string& help)
{
    // Taken as a list of text is: one word at a time, as many as given.
    return Arg(app_.add_option(name, help)
                   ->type_name("TEXT")
                   ->type_size(1, 1)
                   ->expected(CLI::detail::expected_max_vector_size));
}

Arg Options::Seconds(const std::string& name, std::function<void(int)> apply,
                     const std::string& help)
{
    return Arg(
        app_.add_option_function<int>(name, std::move(apply), help)
            ->type_name("SECONDS")
            ->check(CLI::Validator(
                [](const std::string& value)
                {
                    const bool whole = !value.empty() && value.size() < 10 &&
                                       std::all_of(value.begin(), value.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
                    return whole ? std::string() : "takes a whole number of seconds, 0 or more";
                },
                "")));
}

Arg Options::Flag(const std::string& name, bool& into, const std::string& help)
{
    return Arg(app_.add_flag(name, into, help));
}

std::span<const Command> Commands()
{
    return kCommands;
}

int RunCli(std::vector<std::string> args, std::ostream& out, std::ostream& err, FileSystem& fs)
{
    try
    {
        return Parse(std::move(args), out, err, fs);
    }
    catch (const std::exception& e)
    {
        // Out of memory, in the main: no result can be trusted.
        err << kProgramName << ": " << e.what() << '\n';
        return kFileError;
    }
}

} // namespace tarnwick::cli
