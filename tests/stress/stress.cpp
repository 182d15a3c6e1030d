// The emulator beside Tarnwick's own writers, for as long as asked: an
// emulator stand-in saves every few milliseconds (in place: open, one
// pwrite of the whole image, close; or a new file renamed over the image),
// while command-line writers copy, delete and move entries of the same
// image. Each emulator save is marked with its number in its first entry's
// title and at both ends of its body, so that afterwards it can be told
// whether the emulator's last save into a file that a writer replaced was
// kept (in the image, a backup, or a file the next writer keeps), and
// whether any image or backup holds a mix of two saves, and whether any
// backup no longer holds what it held when it was kept.
//
//   tarnwick_stress ROAD MODE WRITERS SECONDS FOLDER
//
// ROAD: default (hard-link backups), copied (backups as copies),
// no-exchange (links, no swap of two names), no-links (neither, as exFAT).
// MODE: in-place, rename, or held: in place through one handle kept open,
// as an emulator that opens its save once; once a writer has replaced the
// file, it goes on writing through that handle for a while (into the file
// taken out) before it opens the image anew. Prints one line of counts;
// exits 1 when a save was lost, a torn image written or a backup changed.
#include "cli/cli.h"
#include "image/backups.h"
#include "image/save_image.h"
#include "image/slot_table.h"
#include "io/file_system.h"
#include "io/file_system_posix.h"
#include "io/read_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace tarnwick;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::int16_t kMarkedSize = 20000;

SlotRecord Block(std::int16_t size, std::int16_t type, const std::string& title)
{
    SlotRecord slot;
    slot.header.size = size;
    slot.header.type = type;
    std::copy_n(title.begin(), std::min(title.size(), slot.header.title.size()),
                slot.header.title.begin());
    slot.data.assign(static_cast<std::size_t>(size - 48), 0x5A);
    return slot;
}

void PutMark(std::vector<std::uint8_t>& body, std::size_t at, std::uint32_t mark)
{
    std::memcpy(body.data() + at, &mark, sizeof mark);
}

// Emulator save number mark.
std::vector<std::uint8_t> EmulatorSave(std::uint32_t mark)
{
    char title[33];
    std::snprintf(title, sizeof title, "EMU%08u", mark);
    SlotRecord first = Block(kMarkedSize, 1, title);
    PutMark(first.data, 0, mark);
    PutMark(first.data, first.data.size() - 4, mark);
    PaneSlots pane{};
    for (SlotRecord& slot : pane)
        ClearSlot(slot);
    pane[0] = first;
    pane[1] = Block(1000, 0, "SECOND");
    pane[2] = Block(800, 1, "THIRD");
    return BuildImage(pane);
}

// The mark of an image's first entry; none for one that holds no emulator
// save, and torn set for one whose title and body ends disagree.
std::optional<std::uint32_t> MarkOf(const std::vector<std::uint8_t>& bytes, bool& torn)
{
    torn = false;
    const ParsedImage image = ParseImage(bytes);
    const SlotRecord& first = image.slots[0];
    const std::string title(reinterpret_cast<const char*>(first.header.title.data()), 11);
    if (title.rfind("EMU", 0) != 0 || first.data.size() != kMarkedSize - 48)
        return std::nullopt;
    const auto fromTitle = static_cast<std::uint32_t>(std::strtoul(title.c_str() + 3, nullptr, 10));
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, first.data.data(), 4);
    std::memcpy(&tail, first.data.data() + first.data.size() - 4, 4);
    torn = head != fromTitle || tail != fromTitle;
    return fromTitle;
}

std::vector<std::uint8_t> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The real file system, with backups made as copies: a link into the backup
// folder is refused, as on another disk.
class CopiedBackups : public ForwardingFileSystem
{
  public:
    explicit CopiedBackups(std::string folder)
        : ForwardingFileSystem(RealFileSystem()), folder_(std::move(folder))
    {
    }
    int HardLink(const std::string& from, const std::string& to) override
    {
        return to.rfind(folder_, 0) == 0 ? EXDEV : inner_.HardLink(from, to);
    }

  private:
    std::string folder_;
};

struct Counts
{
    std::atomic<long> saves{0};
    std::atomic<long> replaced{0}; // emulator saves whose file a writer replaced
    std::atomic<long> lost{0};
    std::atomic<long> torn{0}; // images a writer wrote that mix two saves
    std::atomic<long> tornBackups{0};
    std::atomic<long> changedBackups{0}; // no longer what they held when kept
    std::atomic<long> runs{0};
    std::atomic<long> written{0};
    std::atomic<long> refused{0};
    std::atomic<long> failed{0};
};

struct Setup
{
    std::string road;
    bool inPlace = true;
    bool held = false; // in place through a handle kept open
    int writers = 1;
    int seconds = 1;
    std::string folder;
    std::string image;
    std::string backups;
};

std::unique_ptr<FileSystem> FileSystemOf(const Setup& s)
{
    if (s.road == "copied")
        return std::make_unique<CopiedBackups>(s.backups);
    if (s.road == "no-exchange")
        return detail::FileSystemLacking({0, false});
    if (s.road == "no-links")
        return detail::FileSystemLacking({EPERM, false});
    return nullptr;
}

// Whether the emulator's save mark is still somewhere it is kept: the image,
// a file of the image's backup folder, or a file beside the image.
bool Kept(const Setup& s, std::uint32_t mark)
{
    std::vector<std::string> places{s.image};
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(s.backups, ec))
    {
        if (entry.is_regular_file(ec))
            places.push_back(entry.path().string());
    }
    for (const auto& entry : fs::directory_iterator(s.folder, ec))
    {
        if (entry.path().filename().string().rfind(".game.sav.tarnwick-", 0) == 0)
            places.push_back(entry.path().string());
    }
    for (const std::string& place : places)
    {
        bool torn = false;
        const std::optional<std::uint32_t> found = MarkOf(Read(place), torn);
        if (found && *found == mark)
            return true;
    }
    return false;
}

// Counts the emulator's save mark as lost when it is kept nowhere, given a
// moment for the writer that replaced its file to finish.
void CountIfLost(const Setup& s, std::uint32_t mark, Counts& counts)
{
    bool kept = Kept(s, mark);
    for (int again = 0; !kept && again < 5; ++again)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kept = Kept(s, mark);
    }
    if (!kept)
        ++counts.lost;
}

// Saves written through the handle an emulator keeps open once a writer
// has replaced the file, for longer than a writer waits for it to let go.
constexpr int kSavesIntoTheOldFile = 100;

void Emulate(const Setup& s, Counts& counts, Clock::time_point end)
{
    ino_t last = 0;
    std::uint32_t mark = 0;
    int held = -1;
    while (Clock::now() < end)
    {
        if (s.held)
        {
            struct stat now
            {
            };
            if (held >= 0 && ::stat(s.image.c_str(), &now) == 0 && now.st_ino != last)
            {
                ++counts.replaced;
                for (int i = 0; i < kSavesIntoTheOldFile && Clock::now() < end; ++i)
                {
                    const std::vector<std::uint8_t> bytes = EmulatorSave(++mark);
                    if (::pwrite(held, bytes.data(), bytes.size(), 0) ==
                        static_cast<ssize_t>(bytes.size()))
                        ++counts.saves;
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
                ::close(held);
                held = -1;
                CountIfLost(s, mark, counts);
            }
            if (held < 0)
            {
                held = ::open(s.image.c_str(), O_WRONLY);
                struct stat st
                {
                };
                ::fstat(held, &st);
                last = st.st_ino;
            }
            const std::vector<std::uint8_t> bytes = EmulatorSave(++mark);
            if (held >= 0 &&
                ::pwrite(held, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()))
                ++counts.saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            continue;
        }
        struct stat now
        {
        };
        if (mark > 0 && ::stat(s.image.c_str(), &now) == 0 && now.st_ino != last)
        {
            // A writer replaced the file the last save went to.
            ++counts.replaced;
            bool torn = false;
            MarkOf(Read(s.image), torn);
            if (torn)
                ++counts.torn;
            CountIfLost(s, mark, counts);
        }
        const std::vector<std::uint8_t> bytes = EmulatorSave(++mark);
        const std::string to = s.inPlace ? s.image : s.folder + "/emulator.new";
        const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | (s.inPlace ? 0 : O_TRUNC), 0644);
        if (fd >= 0)
        {
            struct stat st
            {
            };
            ::fstat(fd, &st);
            last = st.st_ino;
            if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
                std::perror("emulator write");
            ::close(fd);
            if (!s.inPlace && ::rename(to.c_str(), s.image.c_str()) != 0)
                std::perror("emulator rename");
            ++counts.saves;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void Write(const Setup& s, int who, Counts& counts, Clock::time_point end)
{
    const std::unique_ptr<FileSystem> own = FileSystemOf(s);
    FileSystem& fs = own ? *own : RealFileSystem();
    const std::string source = s.folder + "/source.sav";
    for (long n = who; Clock::now() < end; n += s.writers)
    {
        std::vector<std::string> line;
        switch (n % 3)
        {
        case 0:
            line = {"copy", source, "1", "--to", s.image, "--wait", "30"};
            break;
        case 1:
            line = {"delete", "--wait", "30", s.image, "4"};
            break;
        default:
            line = {"move", "--wait", "30", s.image, "2", "--down"};
            break;
        }
        std::ostringstream out;
        std::ostringstream err;
        const int code = cli::RunCli(line, out, err, fs);
        ++counts.runs;
        if (code == 0)
            ++counts.written;
        else if (code == 1 || code == 2)
            ++counts.refused;
        else
        {
            ++counts.failed;
            std::cerr << err.str();
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6)
    {
        std::cerr << "usage: tarnwick_stress ROAD MODE WRITERS SECONDS FOLDER\n";
        return 2;
    }
    Setup s;
    s.road = argv[1];
    s.inPlace = std::string(argv[2]) != "rename";
    s.held = std::string(argv[2]) == "held";
    s.writers = std::atoi(argv[3]);
    s.seconds = std::atoi(argv[4]);
    s.folder = fs::absolute(argv[5]).string();
    s.image = s.folder + "/game.sav";
    s.backups = s.folder + "/state/tarnwick/backups/";
    fs::create_directories(s.folder);
    ::setenv("XDG_STATE_HOME", (s.folder + "/state").c_str(), 1);
    {
        PaneSlots pane{};
        for (SlotRecord& slot : pane)
            ClearSlot(slot);
        pane[0] = Block(300, 0, "FROM SOURCE");
        const std::vector<std::uint8_t> bytes = BuildImage(pane);
        std::ofstream(s.folder + "/source.sav", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const std::vector<std::uint8_t> first = EmulatorSave(0);
        std::ofstream(s.image, std::ios::binary)
            .write(reinterpret_cast<const char*>(first.data()),
                   static_cast<std::streamsize>(first.size()));
    }

    // Shared by the processes.
    void* shared =
        ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return 2;
    Counts& counts = *new (shared) Counts;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(s.seconds);
    std::vector<pid_t> children;
    for (int who = 0; who <= s.writers; ++who)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (who == 0)
                Emulate(s, counts, end);
            else
                Write(s, who - 1, counts, end);
            std::_Exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);

    // What the backups hold now, each a whole save.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(s.backups, ec))
    {
        bool torn = false;
        if (entry.is_regular_file(ec) && MarkOf(Read(entry.path().string()), torn) && torn)
            ++counts.tornBackups;
    }
    // Each backup still what it held when it was kept: nothing written into
    // the file a writer replaced has changed it since.
    for (const Backup& b : ListBackups(s.image, {s.backups, RealFileSystem(), nullptr}).backups)
    {
        if (!StillAsKept(b, Read(b.path)))
            ++counts.changedBackups;
    }
    std::cout << "road=" << s.road << " mode=" << argv[2] << " writers=" << s.writers
              << " seconds=" << s.seconds << " emulator_saves=" << counts.saves
              << " replaced=" << counts.replaced << " lost=" << counts.lost
              << " torn_images=" << counts.torn << " torn_backups=" << counts.tornBackups
              << " changed_backups=" << counts.changedBackups << " writer_runs=" << counts.runs
              << " written=" << counts.written << " refused=" << counts.refused
              << " failed=" << counts.failed << "\n";
    return counts.lost == 0 && counts.torn == 0 && counts.tornBackups == 0 &&
                   counts.changedBackups == 0
               ? 0
               : 1;
}
