// The music library: loading and saving a list of 10,000 records, and a
// folder scan of 2,000 score files beside the same folder listed by `find` and in process.
#include "bench/process_timer.h"
#include "library/file_info_list.h"
#include "library/music_manager_model.h"
#include "platform/environment.h"
#include "tools/writer/container_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include <filesystem>
#include <unistd.h>

using library::CFileInfoList;
using library::CFileStoreInfo;
using library::kProductStatusFull;
using library::MusicManagerModel;

namespace {

namespace fs = std::filesystem;

// The processor time of all the process's threads, in milliseconds: 2 s and 500,000,000 ns give
// 2,500 ms.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// mkdtemp replaces the trailing XXXXXX in place with a unique suffix and creates the folder; a
// failure aborts the whole benchmark program.
fs::path TemporaryFolder(const char* name)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// Each record differs by index in Path, PPN and Title, and each title holds & and <, which XML
// text has to escape.
void FillLibrary(CFileInfoList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto r = std::make_unique<CFileStoreInfo>();
        r->Path = "/home/user/Documents/Velmora/Piece number " + std::to_string(i) + ".mtd";
        r->PPN = "AB" + std::to_string(1000000 + i);
        r->Title = "A Title & Its <Subtitle> " + std::to_string(i);
        r->Performer = "Some Performer / Another";
        r->Composer = "A. Composer";
        r->for_ = "Piano, Vocal & Guitar";
        r->ins = "Piano; Voice";
        r->Key = "C Major";
        r->LicenseeID = "C1234";
        r->Licensee = "Pat Doe";
        r->Frn = "1.0";
        r->ProductStatus = kProductStatusFull;
        r->Pages = 4;
        list.Add(r);
    }
}

void BM_SaveLibrary(benchmark::State& state)
{
    // Every iteration saves to the same file in one fresh folder, which is removed when the
    // benchmark ends.
    const fs::path folder = TemporaryFolder("velmora-bench-save");
    CFileInfoList list;
    FillLibrary(list, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Save(folder / "sheetmusic.xml"));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_SaveLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadLibrary(benchmark::State& state)
{
    const fs::path folder = TemporaryFolder("velmora-bench-load");
    {
        // Built and saved in its own scope, so this list is destroyed before timing starts; each
        // iteration below loads into a new, empty list.
        CFileInfoList list;
        FillLibrary(list, static_cast<int>(state.range(0)));
        list.Save(folder / "sheetmusic.xml");
    }
    for (auto _ : state) {
        CFileInfoList list;
        benchmark::DoNotOptimize(list.Load(folder / "sheetmusic.xml"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScanFolder(benchmark::State& state)
{
    const fs::path folder = TemporaryFolder("velmora-bench-scan");
    platform::Environment::SetCurrent(platform::Environment::ForRoot(folder / "root"));
    // The files are written before the timed loop, so only scanning and listing are measured.
    for (int i = 0; i < state.range(0); ++i) {
        auto spec = mtdwriter::MakeExampleScore(2);
        // Each file gets its own product number: file 5 carries SC1000005.
        spec.info.push_back({"Ippn", "SC" + std::to_string(1000000 + i)});
        spec.info.push_back({"Idlr", "velmora"});
        mtdwriter::WriteFileBytes(
            (folder / ("piece" + std::to_string(i) + ".mtd")).string(), mtdwriter::WriteScoreFile(spec));
    }
    // Two floors timed in the same run: `find` listing the same folder as a
    // whole process (its start-up included), and the same listing in this
    // process, like the scan (names and types, no file opened).
    const std::vector<std::string> find = {"find", folder.string(), "-name", "*.mtd"};
    double scanMs = 0, scanCpuMs = 0, findMs = 0, listMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Wall and processor time are both taken around one scan, with the model built inside that
        // span so its construction counts too.
        const double cpuStart = ProcessCpuMs();
        MusicManagerModel model;
        benchmark::DoNotOptimize(model.ScanFolder(folder, 0));
        scanCpuMs += ProcessCpuMs() - cpuStart;
        scanMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // A negative result adds nothing to findMs, while find_ms below still divides by every
        // iteration.
        double listed = bench_support::TimeProcess(find);
        if (listed >= 0)
            findMs += listed;
        start = std::chrono::steady_clock::now();
        std::size_t names = 0;
        // Counts the .mtd entries that are not directories in the folder itself, without
        // descending into subfolders and without opening any file.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (!entry.is_directory() && entry.path().extension() == ".mtd")
                ++names;
        benchmark::DoNotOptimize(names);
        listMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // Totals become averages: 3 iterations with 1,200 ms of scanning over 2,000 files give 400 ms
    // per scan and 0.2 ms per file.
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_file"] = scanMs / n / static_cast<double>(state.range(0));
    // The processor time alone: on a busy machine the wall time also holds
    // the time spent waiting for a processor.
    state.counters["cpu_ms_per_file"] = scanCpuMs / n / static_cast<double>(state.range(0));
    state.counters["scan_ms"] = scanMs / n;
    state.counters["find_ms"] = findMs / n;
    state.counters["list_in_process_ms"] = listMs / n;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
// UseRealTime makes the reported time wall time, which takes in the find child process as well as
// this process.
BENCHMARK(BM_ScanFolder)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
