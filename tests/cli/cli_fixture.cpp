/*
 * Builds save images from entries, runs the command line on them and reads the results back for
 * the tests. Entries made by Block go through PaneOf and BuildImage to become bytes, which CliTest
 * writes into its own folder. A run, whether a child process or a call in this one, comes back as
 * a CliRun with its code and both outputs. SetUp points the state variable at a second temporary
 * folder, so it has to come before a run that makes backups.
 */
#include "cli/cli_fixture.h"

#include "cli/cli.h"
#include "image/save_image.h"
#include "io/file_system.h"
#include "io/paths.h"

#include "support/platform.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tarnwick::test::cli
{

CliRun RunProgram(const std::vector<std::string>& args)
{
    std::vector<std::string> line{TARNWICK_CLI_PROGRAM};
    line.insert(line.end(), args.begin(), args.end());
    return RunCommand(line);
}

CliRun RunCommand(std::vector<std::string> line)
{
    TempDir io;
    const std::string outPath = io.file("out");
    const std::string errPath = io.file("err");
    const std::vector<std::string> args(line.begin() + 1, line.end());
    const ProgramRun ran = RunWithOutput(line.front(), args, outPath, errPath);
    CliRun run;
    // The failure is recorded here and the CliRun keeps its code of -1, so a caller's check for 0
    // fails as well.
    if (!ran.started)
    {
        ADD_FAILURE() << "could not start " << line.front();
        return run;
    }
    EXPECT_GE(ran.code, 0) << "the program did not exit by itself";
    run.code = ran.code;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

CliRun RunInProcess(const std::vector<std::string>& args, FileSystem& fs)
{
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.code = tarnwick::cli::RunCli(args, out, err, fs);
    run.out = out.str();
    run.err = err.str();
    return run;
}

PaneSlots PaneOf(const std::vector<SlotRecord>& entries)
{
    PaneSlots slots{};
    for (SlotRecord& slot : slots)
        ClearSlot(slot);
    // std::copy does not check the room, so the entries must not outnumber the slots of a pane.
    std::copy(entries.begin(), entries.end(), slots.begin());
    return slots;
}

std::vector<std::uint8_t> ImageOf(const std::vector<SlotRecord>& entries)
{
    return BuildImage(PaneOf(entries));
}

SlotRecord Block(std::int16_t size, std::int16_t type, const std::string& title,
                 std::int32_t frames, std::int32_t checksum, std::int32_t extra)
{
    SlotRecord r;
    // The header takes extra before frames and checksum, unlike the parameters. The empty braces
    // zero the title, so a short one is padded with NULs and a long one is cut at kTitleSize.
    r.header = {size, type, extra, frames, checksum, {}};
    std::copy_n(title.begin(), std::min<std::size_t>(title.size(), kTitleSize),
                r.header.title.begin());
    // The body depends on size and title length alone, so entries alike in both have equal bodies.
    // Block(60, 0, "A") starts at 48 * 3 + 1 = 145. A size of 48 or less, negative ones included,
    // gives no body.
    for (int i = kHeaderSize; i < size; ++i)
        r.data.push_back(static_cast<std::uint8_t>(i * 3 + title.size()));
    return r;
}

std::vector<SlotRecord> Numbered(const std::string& stem, int count)
{
    std::vector<SlotRecord> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(Block(60, 0, stem + std::to_string(i)));
    return entries;
}

std::vector<SlotRecord> EveryKind()
{
    // 5 h 7 min 9 s and 30 frames.
    constexpr std::int32_t kFrames = 5 * 216000 + 7 * 3600 + 9 * 60 + 30;
    // The title with a NUL needs its length given, or it would stop at "AB". 0x8000 becomes -32768
    // as a signed 16-bit size; that entry comes last because it ends the chain.
    return {
        Block(112, 0, "Quest of Ages", kFrames, -1),
        Block(88, 1, "Caf\xE9 \x80 \\", -61, 123, 7),
        Block(52, 2, std::string("AB\0CD", 5)),
        Block(60, 7, "\x1B[31mRed\x07"),
        Block(50, -8, " spaced "),
        Block(static_cast<std::int16_t>(0x8000), 0, "Neg"),
    };
}

PaneSlots ReadPane(const std::string& path)
{
    SlotTable table;
    EXPECT_EQ(ReadSRAM(table, path, Pane::Destination, RealFileSystem()).status, ReadStatus::Ok)
        << path;
    return table.pane(Pane::Destination);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool OnlyRepeatNotes(const std::string& err)
{
    for (const std::string& line : Lines(err))
    {
        if (line.find(", repeats line ") == std::string::npos)
            return false;
    }
    return true;
}

void CliTest::SetUp()
{
    SetEnv(kStateHomeVariable, TextOf(state.path()).c_str());
}

void CliTest::TearDown()
{
    SetEnv(kStateHomeVariable, nullptr);
}

std::vector<std::string> CliTest::BackupNames() const
{
    return BackupFilesIn(BackupFolder());
}

std::string CliTest::Image(const std::string& name, const std::vector<SlotRecord>& entries)
{
    return File(name, ImageOf(entries));
}

std::string CliTest::File(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = dir.file(name);
    WriteAll(path, bytes);
    return path;
}

std::map<std::string, std::vector<std::uint8_t>> CliTest::Snapshot() const
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Folders are listed too, with no bytes, so a new folder or a left-over file changes the
    // result. Backups lie under state and do not show here.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        files[TextOf(e.path())] =
            e.is_regular_file() ? ReadAll(TextOf(e.path())) : std::vector<std::uint8_t>{};
    return files;
}

} // namespace tarnwick::test::cli
