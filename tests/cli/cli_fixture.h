// Runs the command line on images made for each test, as the built program
// or in-process.
#pragma once

#include "image/backups.h"
#include "image/slot_table.h"
#include "io/file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::test::cli
{

struct CliRun
{
    int code = -1;
    std::string out;
    std::string err;
};

// The built tarnwick-cli with args, its output caught.
CliRun RunProgram(const std::vector<std::string>& args);
// Any program, its path first, its output caught.
CliRun RunCommand(std::vector<std::string> line);
CliRun RunInProcess(const std::vector<std::string>& args, FileSystem& fs = RealFileSystem());

// A pane holding these entries, every other slot cleared.
PaneSlots PaneOf(const std::vector<SlotRecord>& entries);

// The image BuildImage writes for these entries.
std::vector<std::uint8_t> ImageOf(const std::vector<SlotRecord>& entries);

// An entry with every header field set and a body of size - 48 bytes.
SlotRecord Block(std::int16_t size, std::int16_t type, const std::string& title,
                 std::int32_t frames = 0, std::int32_t checksum = 0, std::int32_t extra = 0);

// Entries titled stem0, stem1, ... of 60 bytes each.
std::vector<SlotRecord> Numbered(const std::string& stem, int count);

// Entries of every type, titles with bytes above 127, a NUL inside, control
// bytes and spaces, negative play time, and a negative size that ends the
// chain; as a list shows them.
std::vector<SlotRecord> EveryKind();

// The entries the reader finds in an image file.
PaneSlots ReadPane(const std::string& path);

// Lines of text without their line breaks.
std::vector<std::string> Lines(const std::string& text);

// Whether err says nothing but that copies repeat saves the image held.
bool OnlyRepeatNotes(const std::string& err);

class CliTest : public testing::Test
{
  protected:
    // The backups go to a folder of the test's own, found as the program
    // finds it: through XDG_STATE_HOME.
    void SetUp() override;
    void TearDown() override;

    // Writes an image of entries to name in the test's folder; its path.
    std::string Image(const std::string& name, const std::vector<SlotRecord>& entries);
    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes);
    std::string Path(const std::string& name) const { return dir.file(name); }

    // Every file in the folder with its bytes.
    std::map<std::string, std::vector<std::uint8_t>> Snapshot() const;

    // The backup folder, and the backups in it, each as its path from the
    // folder (sorted).
    std::string BackupFolder() const { return ::tarnwick::BackupFolder(); }
    std::vector<std::string> BackupNames() const;

    TempDir dir;
    TempDir state;
};

// Words of a command line; "@name", also after "--option=", stands for the
// file name in the test's folder.
class ProgramTest : public CliTest
{
  protected:
    using Strings = std::vector<std::string>;

    Strings Args(const Strings& words) const
    {
        Strings args;
        for (const std::string& w : words)
        {
            const std::size_t at = w.find("=@");
            if (!w.empty() && w[0] == '@')
                args.push_back(Path(w.substr(1)));
            else if (at != std::string::npos) // --to=@name
                args.push_back(w.substr(0, at + 1) + Path(w.substr(at + 2)));
            else
                args.push_back(w);
        }
        return args;
    }

    CliRun Run(const Strings& words) const { return RunProgram(Args(words)); }
};

} // namespace tarnwick::test::cli
