#include "window/command_line.h"

#include "version.h"
#include "window/frm_ss8.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tarnwick
{

namespace
{

QString Str(const char* text)
{
    return QString::fromUtf8(text);
}

std::string VersionText()
{
    return std::string("tarnwick ") + kVersion + "\n";
}

// One parser for both passes, so they know the same options.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{Str("h"), Str("help")}, Str("Show this help and end.")};
    QCommandLineOption version{{Str("v"), Str("version")}, Str("Show the version and end.")};
    QCommandLineOption source{Str("source"), Str("Load <image> as the source."), Str("image")};
    QCommandLineOption dest{Str("dest"), Str("Load <image> as the destination."), Str("image")};

    Parser()
    {
        // Qt's own options are single words after one dash; so are these.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            Str("Copies, deletes and reorders the entries of Marlix save-RAM images."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(source);
        parser.addOption(dest);
        parser.addPositionalArgument(Str("image"), Str("Load <image> as the destination."),
                                     Str("[image]"));
    }

    std::string HelpText() const
    {
        // The parser names the program by the path it was started with.
        const QString text = parser.helpText();
        const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
        return (Str("Usage: tarnwick [options] [image]") + text.mid(firstLineEnd)).toStdString();
    }

    // The answer to --help or --version when either is given.
    std::optional<CommandLine> InfoAnswer() const
    {
        if (parser.isSet(help))
            return CommandLine{{}, {}, 0, HelpText()};
        if (parser.isSet(version))
            return CommandLine{{}, {}, 0, VersionText()};
        return std::nullopt;
    }
};

std::string AbsolutePath(const QString& name)
{
    // Qt writes '/' on Windows too, where a user's paths have backslashes.
    return ArgumentBytes(
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(name).absoluteFilePath())));
}

// A byte that is no part of valid UTF-8 travels as a lone low surrogate,
// which no valid UTF-8 decodes to.
constexpr char16_t kByteMark = 0xDC00;

CommandLine UsageError(const QString& error)
{
    return {
        {}, {}, 2, (Str("tarnwick: ") + error + Str("\nTry 'tarnwick --help'.\n")).toStdString()};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    Parser p;
    const bool parsed = p.parser.parse(arguments);
    if (std::optional<CommandLine> info = p.InfoAnswer())
        return *info;
    if (!parsed)
        return UsageError(p.parser.errorText());

    CommandLine line;
    for (const QCommandLineOption* option : {&p.source, &p.dest})
    {
        const QStringList values = p.parser.values(*option);
        if (values.size() > 1)
            return UsageError(Str("--") + option->names().front() +
                              Str(" is given more than once."));
        if (!values.isEmpty() && values.front().isEmpty())
            return UsageError(Str("--") + option->names().front() + Str(" names no file."));
    }
    if (p.parser.isSet(p.source))
        line.source = AbsolutePath(p.parser.value(p.source));
    QStringList dest = p.parser.values(p.dest);
    for (const QString& name : p.parser.positionalArguments())
        if (!name.isEmpty())
            dest.append(name);
    for (const QString& name : dest)
        line.dest.push_back(AbsolutePath(name));
    return line;
}

std::optional<CommandLine> EarlyAnswer(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Qt's own options are still among the arguments here and count as
    // unknown; only whether help or version is asked for matters.
    Parser p;
    p.parser.parse(arguments);
    return p.InfoAnswer();
}

QString ArgumentText(std::string_view bytes)
{
    QString text;
    while (!bytes.empty())
    {
        const auto lead = static_cast<unsigned char>(bytes.front());
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        QString decoded;
        if (lead < 0x80 || (lead >= 0xC2 && length <= bytes.size()))
        {
            // Valid exactly when it encodes back to the same bytes.
            const QByteArray sequence(bytes.data(), static_cast<qsizetype>(length));
            decoded = QString::fromUtf8(sequence);
            if (decoded.toUtf8() != sequence)
                decoded.clear();
        }
        if (decoded.isEmpty())
        {
            decoded = QChar(static_cast<char16_t>(kByteMark + lead));
            length = 1;
        }
        text += decoded;
        bytes.remove_prefix(length);
    }
    return text;
}

std::string ArgumentBytes(const QString& text)
{
    std::string bytes;
    QString run;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const char16_t unit = text[i].unicode();
        const bool paired = i > 0 && text[i - 1].isHighSurrogate();
        if (unit >= kByteMark + 0x80 && unit <= kByteMark + 0xFF && !paired)
        {
            bytes += run.toStdString();
            run.clear();
            bytes += static_cast<char>(unit - kByteMark);
        }
        else
            run += text[i];
    }
    return bytes + run.toStdString();
}

QStringList WindowArguments(int argc, const char* const* argv)
{
#ifdef _WIN32
    // The system hands the program its arguments as UTF-16 there.
    (void)argc;
    (void)argv;
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(ArgumentText(argv[i]));
    return arguments;
#endif
}

int PrintAnswer(const CommandLine& line)
{
    std::FILE* stream = line.exitCode.value_or(0) == 0 ? stdout : stderr;
    std::fputs(line.output.c_str(), stream);
    return line.exitCode.value_or(0);
}

void OpenFromCommandLine(FrmSS8& window, const CommandLine& line)
{
    if (!line.source.empty())
        window.OpenFiles(Pane::Source, {line.source});
    if (!line.dest.empty())
        window.OpenFiles(Pane::Destination, line.dest);
}

} // namespace tarnwick
