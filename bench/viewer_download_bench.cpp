// The viewer control's download of a 200-page score from a loopback server:
// the time until the first page is read and ready to paint, and until the
// whole document is read, next to libcurl alone fetching the same bytes into
// memory (in-process beside in-process). Served at full speed and paced
// (1 KiB every millisecond, a slow line), where reading while it arrives shows.
// The same download with the bytes only taken, not parsed, is the fair
// comparison with libcurl alone, which parses nothing.
//
// And the same score (15 KB) whole process beside whole process:
// one download by the control's service in a fresh process of this program
// (less the same process doing nothing) beside the `curl` command fetching
// the same address; the CPU time of each too.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <type_traits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/http/http_get.h"
#include "score/document/mtdfile.h"
#include "support/loopback_http_server.h"
#include "support/temp_environment.h"
#include "long_score.h"
#include "tools/writer/container_writer.h"
#include "viewer_control/download_fakes.h"

using score::MtdFile;
using score::ReadCallback;

namespace {

using Clock = std::chrono::steady_clock;

std::string LongScore(int pages)
{
    const std::vector<uint8_t> bytes = bench_support::LongScoreBytes(pages);
    return std::string(bytes.begin(), bytes.end());
}

struct Served {
    testing_support::TempEnvironment environment;
    testing_support::LoopbackHttpServer server;
    std::string score = LongScore(200);

    Served()
    {
        testing_support::LoopbackReply whole;
        whole.contentType = platform::kScoreContentType;
        whole.body = score;
        server.Serve("/whole.mtd", whole);
        testing_support::LoopbackReply paced = whole;
        paced.piece = 1024;
        paced.pause = std::chrono::milliseconds(1);
        server.Serve("/paced.mtd", paced);
    }
};

Served& Shared()
{
    static Served* served = new Served;
    return *served;
}

const char* PathFor(int64_t paced)
{
    return paced ? "/paced.mtd" : "/whole.mtd";
}

// Reads the document with the score engine as the control's core does and
// notes when the first page is complete.
class TimingCore : public viewer_testing::FakeDownloadCore {
public:
    struct Source {
        ReadCallback read;
        void* context;
        MtdFile* file;
        TimingCore* core;
    };
    static int32_t Read(void* buffer, int32_t count, void* context)
    {
        auto& source = *static_cast<Source*>(context);
        if (source.core->firstPage == Clock::time_point{} && source.file->PageCount() >= 1)
            source.core->firstPage = Clock::now();
        return source.read(buffer, count, source.context);
    }
    int32_t ReadDownload(ReadCallback read, void* context) override
    {
        MtdFile file;
        Source source{read, context, &file, this};
        const int result = file.Read(&TimingCore::Read, &source);
        if (firstPage == Clock::time_point{} && file.PageCount() >= 1)
            firstPage = Clock::now();
        pages = file.PageCount();
        return result;
    }
    int32_t DecideContent(const char* contentType, const char* address, int32_t mode) override
    {
        decided = Clock::now();
        return FakeDownloadCore::DecideContent(contentType, address, mode);
    }
    Clock::time_point firstPage{};
    Clock::time_point decided{};
    int pages = 0;
};

// The fastest, middle and slowest of `values` as counters `name_min_ms`,
// `name_median_ms` and `name_max_ms`: on a loaded machine a few slow runs
// move the mean far more than the median.
void ReportSpread(benchmark::State& state, const std::string& name, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[name + "_min_ms"] = values.front();
    state.counters[name + "_median_ms"] = values[values.size() / 2];
    state.counters[name + "_max_ms"] = values.back();
}

// The control's service on the document; `core` reads it (parsed by the
// score engine, or bytes only).
template <typename Core> void ViewerDownload(benchmark::State& state, const char* path)
{
    Served& served = Shared();
    const std::string address = served.server.Address(path);
    double firstTotal = 0, decidedTotal = 0;
    std::vector<double> whole;
    int pages = 0;
    for (auto _ : state) {
        viewer_testing::FakeDownloadHost host;
        Core core;
        viewer::CDownloadService service(host);
        service.AttachViewer(&core);
        const auto start = Clock::now();
        if (!service.StartDownload(address, viewer::kDownloadModeDocument)
            || !host.PumpUntil([&] { return core.DoneCount() > 0 && !service.CurrentDownload(); })) {
            state.SkipWithError("download did not end");
            return;
        }
        const auto end = Clock::now();
        if constexpr (std::is_same_v<Core, TimingCore>) {
            firstTotal += std::chrono::duration<double, std::milli>(core.firstPage - start).count();
            decidedTotal += std::chrono::duration<double, std::milli>(core.decided - start).count();
            pages = core.pages;
        } else if (core.DocumentSize() != served.score.size()) {
            state.SkipWithError("the document did not arrive whole");
            return;
        }
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        service.DetachViewer();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["whole_ms"] = std::accumulate(whole.begin(), whole.end(), 0.0) / iterations;
    ReportSpread(state, "whole", whole);
    if constexpr (std::is_same_v<Core, TimingCore>) {
        state.counters["first_page_ms"] = firstTotal / iterations;
        state.counters["first_data_ms"] = decidedTotal / iterations;
        state.counters["pages"] = pages;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.score.size()));
}

void BM_ViewerDownload(benchmark::State& state)
{
    ViewerDownload<TimingCore>(state, PathFor(state.range(0)));
}
BENCHMARK(BM_ViewerDownload)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the bytes only taken, not read by the score engine: what
// libcurl alone does, plus the control's threads and its hops to the
// control's thread.
class BytesCore : public viewer_testing::FakeDownloadCore {
public:
    BytesCore() { readPiece = 64 * 1024; }
};

void BM_ViewerDownloadBytesOnly(benchmark::State& state)
{
    ViewerDownload<BytesCore>(state, PathFor(state.range(0)));
}
BENCHMARK(BM_ViewerDownloadBytesOnly)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

std::size_t KeepBytes(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& body = *static_cast<std::string*>(user);
    if (body.empty())
        body.reserve(1 << 20);
    body.append(data, size * count);
    return size * count;
}

// libcurl alone: the same address fetched into memory, nothing parsed.
void BM_CurlFetch(benchmark::State& state)
{
    Served& served = Shared();
    const std::string address = served.server.Address(PathFor(state.range(0)));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    double firstTotal = 0, wholeTotal = 0;
    std::vector<double> whole;
    for (auto _ : state) {
        const auto start = Clock::now();
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(curl);
        curl_off_t first = 0, total = 0;
        curl_easy_getinfo(curl, CURLINFO_STARTTRANSFER_TIME_T, &first);
        curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &total);
        curl_easy_cleanup(curl);
        if (code != CURLE_OK || body.size() != served.score.size()) {
            state.SkipWithError("fetch failed");
            return;
        }
        firstTotal += static_cast<double>(first) / 1000.0;
        wholeTotal += static_cast<double>(total) / 1000.0;
        whole.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The spread of the whole call, handle made and freed (as in the control).
    ReportSpread(state, "call", whole);
    state.counters["first_byte_ms"] = firstTotal / static_cast<double>(state.iterations());
    state.counters["whole_ms"] = wholeTotal / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.score.size()));
}
BENCHMARK(BM_CurlFetch)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our transfer layer alone, with no reader and no threads of the control.
void BM_HttpGetOnly(benchmark::State& state)
{
    Served& served = Shared();
    const std::string address = served.server.Address(PathFor(state.range(0)));
    struct Keep : platform::HttpStreamReceiver {
        std::string body;
        bool OnDataAvailable(unsigned, const char* data, std::size_t count, const platform::HttpStreamInfo&) override
        {
            body.append(data, count);
            return true;
        }
    };
    for (auto _ : state) {
        Keep keep;
        const auto outcome = platform::HttpGet(address, {}, keep);
        if (!platform::HttpGetSucceeded(outcome) || keep.body.size() != served.score.size()) {
            state.SkipWithError("fetch failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.score.size()));
}
BENCHMARK(BM_HttpGetOnly)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

extern "C" char** environ;

struct ProcessFigures {
    double wallMs = 0;
    double cpuMs = 0;
    int status = -1;
};

// Runs `arguments` to its end, its output dropped (not its errors).
ProcessFigures RunProcess(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& word : arguments)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ProcessFigures figures;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            figures.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        }
    }
    figures.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return figures;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string ThisProgram()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The score by the control's service in a fresh process, beside this
// program doing nothing and the `curl` command, launched in turn.
void BM_ScoreProcessBesideCurl(benchmark::State& state)
{
    Served& served = Shared();
    const std::string address = served.server.Address("/whole.mtd");
    const std::string self = ThisProgram();
    std::vector<double> ours, oursCpu, idle, idleCpu, curl, curlCpu;
    for (auto _ : state) {
        const ProcessFigures nothing = RunProcess({self, "--nothing"});
        const ProcessFigures download = RunProcess({self, "--viewer-download", address});
        const ProcessFigures command = RunProcess({"curl", "-s", "-o", "/dev/null", address});
        if (nothing.status != 0 || download.status != 0 || command.status != 0) {
            const std::string text = "a download failed (exit statuses " + std::to_string(nothing.status) + ", "
                + std::to_string(download.status) + ", " + std::to_string(command.status) + ")";
            state.SkipWithError(text.c_str());
            return;
        }
        idle.push_back(nothing.wallMs);
        idleCpu.push_back(nothing.cpuMs);
        ours.push_back(download.wallMs);
        oursCpu.push_back(download.cpuMs);
        curl.push_back(command.wallMs);
        curlCpu.push_back(command.cpuMs);
    }
    const double viewer = Median(ours) - Median(idle);
    const double viewerCpu = Median(oursCpu) - Median(idleCpu);
    state.counters["bytes"] = static_cast<double>(served.score.size());
    state.counters["viewer_ms"] = viewer;
    state.counters["viewer_cpu_ms"] = viewerCpu;
    state.counters["curl_ms"] = Median(curl);
    state.counters["curl_cpu_ms"] = Median(curlCpu);
    state.counters["viewer_over_curl"] = Median(curl) > 0 ? viewer / Median(curl) : 0;
    std::sort(ours.begin(), ours.end());
    std::sort(curl.begin(), curl.end());
    state.counters["viewer_whole_min_ms"] = ours.front();
    state.counters["viewer_whole_max_ms"] = ours.back();
    state.counters["curl_min_ms"] = curl.front();
    state.counters["curl_max_ms"] = curl.back();
    state.SetLabel(std::to_string(state.iterations()) + " launches each, medians");
}
BENCHMARK(BM_ScoreProcessBesideCurl)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();

// One download of `address` by the control's service, read as the core
// reads it; the exit status says whether the whole document came.
int DownloadOnce(const std::string& address)
{
    viewer_testing::FakeDownloadHost host;
    TimingCore core;
    viewer::CDownloadService service(host);
    service.AttachViewer(&core);
    if (!service.StartDownload(address, viewer::kDownloadModeDocument)
        || !host.PumpUntil([&] { return core.DoneCount() > 0 && !service.CurrentDownload(); })) {
        std::fprintf(stderr, "viewer_download_bench: the download of %s did not end\n", address.c_str());
        return 1;
    }
    service.DetachViewer();
    if (core.pages <= 0) {
        std::fprintf(stderr, "viewer_download_bench: %s gave no page\n", address.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The child processes of the whole-process figures.
    if (argc == 2 && std::strcmp(argv[1], "--nothing") == 0)
        return 0;
    if (argc == 3 && std::strcmp(argv[1], "--viewer-download") == 0)
        return DownloadOnce(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
