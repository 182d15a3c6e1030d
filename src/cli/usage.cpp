/*
 * Finds the command's name in a line, checks the words after it against what the parser knows of
 * that command, and writes the usage line for the help. ValueOptions gathers the option names that
 * CommandAt needs in order to step over their values. UsageProblem then reads the words much as
 * the parser would, without filling anything, and returns the first problem as a sentence. The
 * checks and the usage line ask the same small helpers about each CLI::Option, so an argument is
 * named alike in errors and in help.
 */
#include "cli/usage.h"

#include "cli/command.h"
#include "cli/images.h"
#include "display/messages.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace tarnwick::cli
{

namespace
{

// One leading minus is allowed, but no plus sign, point or space, and at least one digit must
// remain: "-3" passes, "-" and "" do not. Only the form is looked at, not whether the number fits
// an int.
bool IsWholeNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A negative number is a value, as the parser takes it.
bool LooksLikeOption(const std::string& word)
{
    // A lone "-" is a value because of the size test, and "--" is left to the callers, which treat
    // it as the end of the options.
    return word.size() > 1 && word.front() == '-' && word != "--" && !IsWholeNumber(word);
}

// "--to=x" names "--to".
std::string OptionName(const std::string& word)
{
    // Without an '=' find gives npos, and substr then returns the whole word.
    return word.substr(0, word.find('='));
}

bool IsFlag(const CLI::Option& option)
{
    // The parser gives a flag an expected maximum of 0 values, which sets it apart from options
    // that take one.
    return option.get_expected_max() == 0;
}

// The whole numbers the commands take: move's LINE and restore's NUMBER.
bool TakesWholeNumber(const CLI::Option& option)
{
    // Relies on the type name the parser sets for an int. Giving such an option another type name
    // would switch the check off; the word shown for its value can be changed through the option
    // text instead.
    return option.get_type_name() == "INT";
}

// What the help calls an option's value: "DEST", "LINE".
std::string ValueName(const CLI::Option& option)
{
    // The option text wins when it is set, so a value can be shown as LINE while its type name
    // stays INT.
    return option.get_option_text().empty() ? option.get_type_name() : option.get_option_text();
}

// The arguments that name a file.
bool NamesFile(const CLI::Option& option)
{
    // An argument is judged by its own name, an option by the word for its value. So --to with
    // DEST names a file, while move's --to with LINE does not. A new word for a file must be added
    // here, or an empty value for it will pass.
    static const std::array<std::string, 6> kFileWords{"IMAGE", "SOURCE", "DEST",
                                                       "FILE",  "BACKUP", "FOLDER"};
    const std::string word = option.get_positional() && !option.nonpositional()
                                 ? option.get_name(true)
                                 : ValueName(option);
    return std::find(kFileWords.begin(), kFileWords.end(), word) != kFileWords.end();
}

std::string LowerFirst(std::string text)
{
    // Turns the start of a help description into the middle of a sentence, after a colon. Only A
    // to Z are changed, and an empty text is returned as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::vector<const CLI::Option*> Positionals(const CLI::App& sub)
{
    // Something that has both a position and an option name counts as an option here, as it does
    // in the other checks.
    return sub.get_options([](const CLI::Option* o)
                           { return o->get_positional() && !o->nonpositional(); });
}

// "DEST", "ENTRY...", "[NUMBER]".
std::string ArgumentUsage(const CLI::Option& option)
{
    std::string usage = option.get_name(true);
    if (option.get_items_expected_max() > 1)
        usage += "...";
    // The brackets go round the dots as well, so an optional argument that repeats reads
    // "[NAME...]".
    return option.get_required() ? usage : "[" + usage + "]";
}

std::string Usages(const std::vector<const CLI::Option*>& positionals)
{
    std::string text;
    for (const CLI::Option* p : positionals)
        text += (text.empty() ? "" : " ") + ArgumentUsage(*p);
    return text;
}

// "--to DEST".
std::string OptionUsage(const CLI::Option& option)
{
    return option.get_name() + (IsFlag(option) ? "" : " " + ValueName(option));
}

// A value as the line gives it: the line holds it, and may name thousands of
// images.
struct Given
{
    // Tells the later checks which rule the value must meet and which name to use in the error.
    const CLI::Option* option;
    // Points into the words handed to UsageProblem, so it is good only as long as they are.
    std::string_view value;
};

} // namespace

std::optional<std::size_t> CommandAt(std::span<const std::string> args,
                                     const std::vector<std::string>& valueOptions)
{
    for (std::size_t at = 0; at < args.size() && args[at] != "--"; ++at)
    {
        // The first word that is not an option ends the search, even if no command has that name;
        // whether it is one is not checked here.
        if (!LooksLikeOption(args[at]))
            return at;
        const bool takesValue =
            args[at].find('=') == std::string::npos &&
            std::find(valueOptions.begin(), valueOptions.end(), args[at]) != valueOptions.end();
        // Steps over the value, and the loop then steps on again. For "--to a.sav copy" at goes
        // from 0 to 1 to 2, and 2 is returned; "--to=a.sav copy" holds its value in one word, so 1
        // is returned.
        if (takesValue && at + 1 < args.size())
            ++at;
    }
    return std::nullopt;
}

std::vector<std::string> ValueOptions(const CLI::App& app)
{
    std::vector<std::string> names;
    // The empty filter asks for every subcommand, not just those already parsed. Names that
    // several commands share appear more than once, which does not matter to a search.
    for (const CLI::App* sub : app.get_subcommands({}))
    {
        for (const CLI::Option* o :
             sub->get_options([](const CLI::Option* o) { return o->nonpositional(); }))
        {
            if (IsFlag(*o))
                continue;
            // All long and short names are listed, since CommandAt compares whole words and any of
            // them may be used.
            for (const std::string& l : o->get_lnames())
                names.push_back("--" + l);
            for (const std::string& s : o->get_snames())
                names.push_back("-" + s);
        }
    }
    return names;
}

// The order of the checks decides which problem is told when there are several: first each word in
// turn, then the places of the arguments, then required and excluding options, and last the values
// themselves.
std::optional<std::string> UsageProblem(const CLI::App& sub, std::span<const std::string> words)
{
    const std::string command = sub.get_name();
    const std::vector<const CLI::Option*> positionals = Positionals(sub);
    std::vector<std::string_view> arguments;
    arguments.reserve(words.size());
    std::vector<Given> given;
    std::map<const CLI::Option*, int> times;

    // The argument a word in this place would be, for the hint about "--".
    const auto expected = [&]() -> const CLI::Option*
    {
        // Walks the arguments read so far through the places they will fill. With SOURCE taking
        // one word and ENTRY many, no words so far gives SOURCE and one word gives ENTRY. When
        // every place is full the result is null and no hint is added.
        std::size_t filled = arguments.size();
        for (const CLI::Option* p : positionals)
        {
            const auto takes = static_cast<std::size_t>(std::max(p->get_items_expected_max(), 1));
            if (filled < takes)
                return p;
            filled -= takes;
        }
        return nullptr;
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        if (optionsEnded || !LooksLikeOption(word))
        {
            if (!optionsEnded && word == "--")
                optionsEnded = true;
            else
                arguments.push_back(word);
            continue;
        }
        const std::string name = OptionName(word);
        const CLI::Option* option = sub.get_option_no_throw(name);
        if (!option || !option->nonpositional())
        {
            std::string problem = command + " has no option " + QuotedName(name) + ".";
            if (const CLI::Option* p = expected())
                problem += " To give " + QuotedName(word) + " as " + p->get_name(true) +
                           ", put \"--\" before it.";
            return problem;
        }
        // True for "--to=" as well, where the value is there but empty; the last loop judges such
        // a value.
        const bool inlineValue = name.size() < word.size();
        if (IsFlag(*option) && inlineValue)
            return option->get_name() + " takes no value; give " + QuotedName(name) + " alone.";
        // Counted by option and not by spelling, so a long and a short name of one option add up.
        // This stands before the flags are passed over, so that a repeated flag is caught too.
        if (++times[option] == 2)
            return option->get_name() + " is given twice; give it once.";
        if (IsFlag(*option))
            continue;
        if (inlineValue)
        {
            // Skips the name and the '='. Only the first '=' divides, so "--to=a=b" gives the
            // value "a=b".
            given.push_back({option, std::string_view(word).substr(name.size() + 1)});
            continue;
        }
        // As the parser reads it, a value that begins with '-' is given as --to=VALUE.
        const bool valueFollows =
            i + 1 < words.size() && !LooksLikeOption(words[i + 1]) && words[i + 1] != "--";
        // A negative number does follow as a value, since LooksLikeOption lets it through: "--to
        // -3" is taken, "--to -x" is not.
        if (!valueFollows)
            return command + "'s " + option->get_name() + " needs a " + ValueName(*option) +
                   " after it.";
        // Moves i on to the value, so the loop does not read it again as an argument.
        given.push_back({option, words[++i]});
    }

    // Each argument in its place, as the parser will put them.
    std::size_t next = 0;
    for (const CLI::Option* p : positionals)
    {
        const auto takes = static_cast<std::size_t>(std::max(p->get_items_expected_max(), 1));
        // Each argument takes as many words as it can before the next gets any. For a.sav 1 2 with
        // SOURCE and ENTRY, SOURCE takes one and ENTRY two. count is held to what is left, so next
        // cannot pass the end and the subtraction cannot wrap.
        const std::size_t count = std::min(takes, arguments.size() - next);
        if (count < static_cast<std::size_t>(p->get_items_expected_min()) && p->get_required())
            return command + " needs " + p->get_name(true) + ": " +
                   LowerFirst(p->get_description()) + ".";
        for (std::size_t k = next; k < next + count; ++k)
            given.push_back({p, arguments[k]});
        next += count;
    }
    // Words left over fit no place; the first of them is the one named.
    if (next < arguments.size())
        return command + " takes " + Usages(positionals) + "; " + QuotedName(arguments[next]) +
               " is one argument too many.";

    for (const CLI::Option* o :
         sub.get_options([](const CLI::Option* o) { return o->nonpositional(); }))
    {
        if (o->get_required() && times[o] == 0)
            return command + " needs " + OptionUsage(*o) + ": " + LowerFirst(o->get_description()) +
                   ".";
        for (const CLI::Option* other : o->get_excludes())
        {
            // times gives 0 for an option that was not on the line, so both counts are above 0
            // only when both were given.
            if (times[o] > 0 && times[other] > 0)
                return command + " takes only one of " + o->get_name() + " and " +
                       other->get_name() + ".";
        }
    }
    for (const Given& g : given)
    {
        const std::string name =
            g.option->nonpositional() ? g.option->get_name() : g.option->get_name(true);
        if (TakesWholeNumber(*g.option) && !IsWholeNumber(g.value))
            return command + "'s " + name + " is a whole number; " + QuotedName(g.value) +
                   " is not one.";
        // Catches both "--to=" and an empty word given on its own, before either is used as a
        // path.
        if (NamesFile(*g.option) && g.value.empty())
            return command + "'s " + name + " is empty; it names a file.";
    }
    return std::nullopt;
}

std::string UsageFormatter::make_usage(const CLI::App* app, std::string name) const
{
    std::string usage = "Usage: " + name;
    // An app without a parent is the program itself, which has no arguments of its own to show,
    // only a place for a command.
    if (app->get_parent() == nullptr)
        return usage + " COMMAND [ARGUMENTS AND OPTIONS]\n";
    usage += " [OPTIONS]";
    const std::string arguments = Usages(Positionals(*app));
    if (!arguments.empty())
        usage += " " + arguments;
    for (const CLI::Option* o : app->get_options(
             [](const CLI::Option* o) { return o->nonpositional() && o->get_required(); }))
        usage += " " + OptionUsage(*o);
    for (const Command& c : Commands())
    {
        // An empty needs is passed over so that no stray space is left at the end of the line.
        if (app->get_name() == c.name && *c.needs != '\0')
            usage += std::string(" ") + c.needs;
    }
    return usage + "\n";
}

} // namespace tarnwick::cli
