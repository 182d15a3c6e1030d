// Load, save and scale of the core, each against a floor measured in the
// same run: what the operating system alone takes for the same work.
#include "display/listing.h"
#include "edit/copy_newer.h"
#include "edit/merge.h"
#include "image/compare.h"
#include "image/safe_save.h"
#include "io/write_lock.h"
#include "support/doubles.h"
#include "support/outcome_ends.h"
#include "support/temp_dir.h"
#include "window/destination_edits.h"
#include "window/file_commands.h"
#include "window/pane_lists.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace tarnwick;

constexpr std::int64_t kSparseSize = std::int64_t{4} << 30;

// A destination of 40 entries that together fill the image to the byte.
PaneSlots FullPane()
{
    PaneSlots slots{};
    constexpr int kBlock = kMaxBlockBytes / kMaxEntries;
    for (int i = 0; i < kMaxEntries; ++i)
    {
        SlotRecord& s = slots[static_cast<std::size_t>(i)];
        s.header.size = static_cast<std::int16_t>(kBlock);
        s.header.type = static_cast<std::int16_t>(i % 2);
        s.header.frames = 60 * 3600 * i;
        const std::string title = "Save " + std::to_string(i);
        std::copy(title.begin(), title.end(), s.header.title.begin());
        s.data.assign(kBlock - kHeaderSize, static_cast<std::uint8_t>(i));
    }
    return slots;
}

void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::perror(what);
        std::exit(1);
    }
}

// The files every benchmark works on, made once.
struct Files
{
    test::TempDir dir;
    std::string image = dir.file("full.sav");
    // One entry and a filler of nearly 64 KiB, all of which a load looks at.
    std::string oneEntry = dir.file("one.sav");
    // Ten entries, as a played card holds.
    std::string tenEntries = dir.file("ten.sav");
    std::string sparse = dir.file("sparse.sav");
    std::string saved = dir.file("saved.sav");
    std::string floorTarget = dir.file("floor.sav");
    std::string backedUp = dir.file("backed-up.sav");
    std::vector<std::uint8_t> bytes = BuildImage(FullPane());

    Files()
    {
        Check(bytes.size() == static_cast<std::size_t>(kImageSize), "BuildImage");
        test::WriteAll(image, bytes);
        PaneSlots one{};
        one[0] = FullPane()[0];
        test::WriteAll(oneEntry, BuildImage(one));
        PaneSlots ten{};
        std::copy_n(FullPane().begin(), 10, ten.begin());
        test::WriteAll(tenEntries, BuildImage(ten));
        test::WriteAll(sparse, bytes);
        Check(truncate(sparse.c_str(), kSparseSize) == 0, "truncate to 4 GiB");
    }
};

Files& files()
{
    static Files f;
    return f;
}

void LoadAndList(const std::string& path)
{
    SlotTable table;
    test::FakeListBox list;
    test::FakeLabel stats;
    const ReadResult r = ReadSRAM(table, path, Pane::Destination);
    refreshlisting(table, Pane::Destination, list, stats);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(list.lines.data());
}

void BM_Load(benchmark::State& state)
{
    for (auto _ : state)
        LoadAndList(files().image);
}

void BM_LoadOneEntry(benchmark::State& state)
{
    for (auto _ : state)
        LoadAndList(files().oneEntry);
}

void BM_LoadTenEntries(benchmark::State& state)
{
    for (auto _ : state)
        LoadAndList(files().tenEntries);
}

void BM_LoadFloor(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::uint8_t> buffer(kImageSize);
        const int fd = open(files().image.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        close(fd);
        Check(n == kImageSize, "read");
        benchmark::DoNotOptimize(buffer.data());
    }
}

// The load without the file: parsing the bytes and listing them. What Load
// costs above this and the floor is the way the file is read.
void BM_LoadInMemory(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = files().bytes;
    for (auto _ : state)
    {
        SlotTable table;
        test::FakeListBox list;
        test::FakeLabel stats;
        table.pane(Pane::Destination) = ParseImage(bytes).slots;
        refreshlisting(table, Pane::Destination, list, stats);
        benchmark::DoNotOptimize(list.lines.data());
    }
}

void BM_Save(benchmark::State& state)
{
    SlotTable table;
    table.pane(Pane::Destination) = FullPane();
    for (auto _ : state)
        Check(test::SaveOver(table.pane(Pane::Destination), files().saved, BackupPolicy::None,
                             BackupPlace{std::string(), RealFileSystem(), nullptr})
                      .status == SaveStatus::Ok,
              "RunSave");
}

// The same save with the replaced file kept as a backup first. Two images
// take turns, so that every save replaces a file that differs from its
// newest backup and keeps one; past the 20 kept, each also removes the oldest.
void BM_SaveWithBackup(benchmark::State& state)
{
    std::array<PaneSlots, 2> panes{FullPane(), FullPane()};
    panes[1][0].header.frames += 1;
    const BackupPlace place{files().dir.file("backups/"), RealFileSystem(), nullptr};
    const std::string& path = files().backedUp;
    const auto save = [&](const PaneSlots& pane, BackupPolicy policy)
    { return test::SaveOver(pane, path, policy, place); };
    // The turns go on from one run of the loop to the next.
    static std::size_t turn = 0;
    if (turn == 0)
        Check(save(panes[1], BackupPolicy::None).status == SaveStatus::Ok, "RunSave");
    for (auto _ : state)
    {
        const test::SaveEnded saved = save(panes[turn++ % 2], BackupPolicy::Required);
        Check(saved.status == SaveStatus::Ok && saved.backup.status == BackupStatus::Made,
              "RunSave with a backup");
    }
}

// Write a new file beside the target, flush it to disk, rename it over; with
// syncDir also flush the folder, so that the rename itself survives a crash.
void DurableReplace(benchmark::State& state, bool syncDir)
{
    const std::string& target = files().floorTarget;
    const std::string temp = target + ".new";
    const std::string dir = files().dir.path().string();
    const std::vector<std::uint8_t>& bytes = files().bytes;
    for (auto _ : state)
    {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        Check(fd >= 0, "open");
        Check(write(fd, bytes.data(), bytes.size()) == kImageSize, "write");
        Check(fsync(fd) == 0, "fsync");
        Check(close(fd) == 0, "close");
        Check(rename(temp.c_str(), target.c_str()) == 0, "rename");
        if (syncDir)
        {
            const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            Check(dfd >= 0 && fsync(dfd) == 0 && close(dfd) == 0, "folder fsync");
        }
    }
}

void BM_SaveFloor(benchmark::State& state)
{
    DurableReplace(state, false);
}
void BM_SaveFloorSyncDir(benchmark::State& state)
{
    DurableReplace(state, true);
}

void BM_ScaleSparse(benchmark::State& state)
{
    for (auto _ : state)
    {
        SlotTable table;
        benchmark::DoNotOptimize(ReadSRAM(table, files().sparse, Pane::Destination));
    }
}

void BM_ScaleSmall(benchmark::State& state)
{
    for (auto _ : state)
    {
        SlotTable table;
        benchmark::DoNotOptimize(ReadSRAM(table, files().image, Pane::Destination));
    }
}

class BenchPathBox : public PathBox
{
  public:
    std::string Text() const override { return {}; }
    void SetText(std::string_view) override {}
};

// The window's controls on a full destination, less one entry, and a source
// whose first entry ">>" copies.
struct EditBench
{
    EditBench()
    {
        table.pane(Pane::Destination) = FullPane();
        ClearBlock(table, Pane::Destination, kMaxEntries - 1);
        table.slot(Pane::Source, 0) = table.slot(Pane::Destination, 0);
        refreshlisting(table, Pane::Source, slist1, stats);
        refreshlisting(table, Pane::Destination, slist2, stats);
        slist1.selected = 0;
    }
    SlotTable table;
    BenchPathBox tSource, tDest;
    test::FakeListBox slist1, slist2, list3;
    test::FakeLabel stats;
    test::ScriptedMessageBox messages;
    test::ScriptedFileDialog dialog;
    FileControls files{table, tSource,  tDest,  slist1, slist2,
                       stats, messages, dialog, "",     RealFileSystem()};
};

// ">>" then "Del" on the new last line, as the window runs them: each edit
// is checked for a change of the destination, which marks it unsaved.
void BM_EditTracked(benchmark::State& state)
{
    EditBench b;
    for (auto _ : state)
    {
        EditDestination(b.files, b.list3, &CopyEntry);
        b.slist2.selected = kMaxEntries - 1;
        EditDestination(b.files, b.list3, &DeleteEntry);
    }
    Check(b.files.unsaved.Any(), "tracked");
}

// The floor: the same two edits alone.
void BM_EditAlone(benchmark::State& state)
{
    EditBench b;
    EditControls c{b.slist1, b.slist2, b.list3, b.stats, b.messages};
    for (auto _ : state)
    {
        CopyEntry(b.table, c);
        b.slist2.selected = kMaxEntries - 1;
        DeleteEntry(b.table, c);
    }
    Check(CountSlots(b.table, Pane::Destination) == kMaxEntries - 1, "edited");
}

// Two full panes of the same saves in the opposite order, each entry of the
// one played longer: every entry is matched and compared.
struct ComparePanes
{
    ComparePanes() : here(FullPane()), there(FullPane())
    {
        std::reverse(there.begin(), there.begin() + kMaxEntries);
        for (int i = 0; i < kMaxEntries; ++i)
            here[static_cast<std::size_t>(i)].header.frames += 60;
    }
    PaneSlots here;
    PaneSlots there;
};

void BM_Compare(benchmark::State& state)
{
    const ComparePanes p;
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareEntries(p.here, p.there));
}

// The three-way merge of the same panes, the file holding them as loaded.
void BM_Merge(benchmark::State& state)
{
    const ComparePanes p;
    for (auto _ : state)
        benchmark::DoNotOptimize(MergeEdits(p.there, p.here, p.there));
}

// Copy Newer into a fresh copy of the older pane: every entry is newer in
// the source and replaces its copy where it stands. The copy is the floor.
void BM_CopyNewer(benchmark::State& state)
{
    const ComparePanes p;
    for (auto _ : state)
    {
        PaneSlots dest = p.there;
        const CopyNewerResult r = CopyNewer(p.here, dest);
        Check(r.replaced.size() == kMaxEntries, "CopyNewer");
        benchmark::DoNotOptimize(dest);
    }
}

// The floor: one copy of a full pane, the bytes a comparison reads.
void BM_CopyPane(benchmark::State& state)
{
    const ComparePanes p;
    for (auto _ : state)
    {
        PaneSlots copy = p.here;
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(BM_Load)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_LoadFloor)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_LoadOneEntry)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_LoadTenEntries)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_LoadInMemory)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_Save)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_SaveWithBackup)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_SaveFloor)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_SaveFloorSyncDir)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_ScaleSparse)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_ScaleSmall)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_EditTracked)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_EditAlone)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_Compare)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_Merge)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_CopyNewer)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_CopyPane)->UseRealTime()->MinWarmUpTime(0.2);

// Peak resident memory that one ReadSRAM of path adds, in KiB; measured in a
// child so that a reader that takes the whole file in cannot sink the run.
long PeakGrowthKiB(const std::string& path)
{
    int fds[2];
    Check(pipe(fds) == 0, "pipe");
    const pid_t pid = fork();
    Check(pid >= 0, "fork");
    if (pid == 0)
    {
        close(fds[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        SlotTable table;
        benchmark::DoNotOptimize(ReadSRAM(table, path, Pane::Destination));
        getrusage(RUSAGE_SELF, &after);
        const long growth = after.ru_maxrss - before.ru_maxrss;
        Check(write(fds[1], &growth, sizeof growth) == sizeof growth, "write");
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1; // the child died: the read did not finish
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return growth;
}

// Shows the aggregates of repeated benchmarks (each run alone otherwise) and
// keeps every run's time for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    std::map<std::string, std::vector<double>> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1)
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }
};

// The value at fraction p of sorted, between neighbours.
double At(const std::vector<double>& sorted, double p)
{
    const double x = p * static_cast<double>(sorted.size() - 1);
    const std::size_t i = static_cast<std::size_t>(x);
    if (i + 1 >= sorted.size())
        return sorted.back();
    return sorted[i] + (x - static_cast<double>(i)) * (sorted[i + 1] - sorted[i]);
}

// The median of each and the ratios of the i-th runs of the two: their
// median and middle half. The goal is met only when the upper quartile is
// within it, so that a lucky run cannot meet it.
void PrintRatio(const RatioReporter& r, const char* label, const char* measured, const char* floor,
                double goal)
{
    const auto m = r.times.find(measured);
    const auto f = r.times.find(floor);
    if (m == r.times.end() || f == r.times.end())
        return;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(m->second.size(), f->second.size()); ++i)
        ratios.push_back(m->second[i] / f->second[i]);
    std::vector<double> ms = m->second;
    std::vector<double> fs = f->second;
    std::sort(ratios.begin(), ratios.end());
    std::sort(ms.begin(), ms.end());
    std::sort(fs.begin(), fs.end());
    const double upper = At(ratios, 0.75);
    std::printf("%-6s %10.1f us  floor %10.1f us  ratio %.2f (middle half %.2f-%.2f, %zu runs)  "
                "(goal <= %.2f)  %s\n",
                label, At(ms, 0.5) / 1000.0, At(fs, 0.5) / 1000.0, At(ratios, 0.5),
                At(ratios, 0.25), upper, ratios.size(), goal,
                std::round(upper * 100) / 100 <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    files();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    PrintRatio(reporter, "Load", "BM_Load", "BM_LoadFloor", 1.2);
    PrintRatio(reporter, "Load1", "BM_LoadOneEntry", "BM_LoadFloor", 1.2);
    PrintRatio(reporter, "Load10", "BM_LoadTenEntries", "BM_LoadFloor", 1.2);
    PrintRatio(reporter, "Save", "BM_Save", "BM_SaveFloor", 1.2);
    PrintRatio(reporter, "Save+", "BM_Save", "BM_SaveFloorSyncDir", 1.2);
    PrintRatio(reporter, "Backup", "BM_SaveWithBackup", "BM_Save", 2.0);
    PrintRatio(reporter, "Scale", "BM_ScaleSparse", "BM_ScaleSmall", 1.1);
    PrintRatio(reporter, "Edit", "BM_EditTracked", "BM_EditAlone", 1.1);
    PrintRatio(reporter, "Diff", "BM_Compare", "BM_CopyPane", 2.0);
    PrintRatio(reporter, "Merge", "BM_Merge", "BM_CopyPane", 10.0);
    PrintRatio(reporter, "Newer", "BM_CopyNewer", "BM_CopyPane", 10.0);
    const long small = PeakGrowthKiB(files().image);
    const long sparse = PeakGrowthKiB(files().sparse);
    std::printf("Memory peak RSS growth of one ReadSRAM: 64 KiB file %ld KiB, 4 GiB file %ld KiB\n",
                small, sparse);
    benchmark::Shutdown();
    return 0;
}
