// The viewer control's download of a 200-page score from a loopback server:
// the time until the first page is read and ready to paint, and until the
// whole document is read, next to libcurl alone fetching the same bytes into
// memory (in-process beside in-process). Served at full speed and paced
// (1 KiB every millisecond, a slow line), where reading while it arrives shows.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/http/http_get.h"
#include "score/mtdfile.h"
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
        whole.contentType = "application/x-velmora";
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

void BM_ViewerDownload(benchmark::State& state)
{
    Served& served = Shared();
    const std::string address = served.server.Address(PathFor(state.range(0)));
    double firstTotal = 0, wholeTotal = 0, decidedTotal = 0;
    int pages = 0;
    for (auto _ : state) {
        viewer_testing::FakeDownloadHost host;
        TimingCore core;
        viewer::CDownloadService service(host);
        service.AttachViewer(&core);
        const auto start = Clock::now();
        if (!service.StartDownload(address, viewer::kDownloadModeDocument)
            || !host.PumpUntil([&] { return core.DoneCount() > 0 && !service.CurrentDownload(); })) {
            state.SkipWithError("download did not end");
            return;
        }
        const auto end = Clock::now();
        firstTotal += std::chrono::duration<double, std::milli>(core.firstPage - start).count();
        decidedTotal += std::chrono::duration<double, std::milli>(core.decided - start).count();
        wholeTotal += std::chrono::duration<double, std::milli>(end - start).count();
        pages = core.pages;
        service.DetachViewer();
    }
    state.counters["first_page_ms"] = firstTotal / static_cast<double>(state.iterations());
    state.counters["whole_ms"] = wholeTotal / static_cast<double>(state.iterations());
    state.counters["first_data_ms"] = decidedTotal / static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * served.score.size()));
}
BENCHMARK(BM_ViewerDownload)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    for (auto _ : state) {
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
    }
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

} // namespace

BENCHMARK_MAIN();
