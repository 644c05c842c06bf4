// The delivery service's reply parser on a 10,000-song list reply, fed in the
// transport's 8192-byte pieces: time and peak heap, next to expat alone (no-op
// handlers) on the same bytes.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "library/delivery_response_parser.h"
#include "bench/delivery_replies.h"
#include "bench/heap_counter.h"

using library::DeliveryResponseParser;

namespace {

using bench_replies::SongListReply;

// Each reply is fed in pieces of this size, the last one shorter: a 20,000-byte reply goes in as
// 8192, 8192 and 3616 bytes.
constexpr std::size_t kPiece = 8192;

// Bytes processed are iterations times reply size, which gives throughput; the peak passed in is
// already the largest over all iterations.
void Report(benchmark::State& state, std::int64_t peak)
{
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(SongListReply().size()));
    state.counters["reply_KiB"] = static_cast<double>(SongListReply().size()) / 1024.0;
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_DeliveryParserSongList(benchmark::State& state)
{
    const std::string& reply = SongListReply();
    // Created once, outside the timed loop, and Reset by each iteration before feeding, so its
    // creation cost stays out of the figures.
    DeliveryResponseParser parser;
    parser.Create();
    std::int64_t peak = 0;
    for (auto _ : state) {
        // Resetting the peak before reading the base makes HeapPeak minus base this iteration's
        // growth over what was already held.
        ResetHeapPeak();
        const std::int64_t base = HeapInUse();
        parser.Reset();
        for (std::size_t at = 0; at < reply.size(); at += kPiece)
            parser.Parse(reply.data() + at, std::min(kPiece, reply.size() - at), false);
        // The final call with no bytes ends the document; the || skips FindLastResult when that
        // call fails, and the count must match the 10,000 songs of SongListReply.
        if (!parser.Parse(nullptr, 0, true) || parser.FindLastResult()->Songs().size() != 10000)
            state.SkipWithError("the reply did not parse");
        peak = std::max(peak, HeapPeak() - base);
    }
    Report(state, peak);
}
BENCHMARK(BM_DeliveryParserSongList)->Unit(benchmark::kMillisecond);

void BM_ExpatAloneSongList(benchmark::State& state)
{
    const std::string& reply = SongListReply();
    std::int64_t peak = 0;
    for (auto _ : state) {
        ResetHeapPeak();
        const std::int64_t base = HeapInUse();
        // Unlike the parser above, expat is created and freed inside each iteration, so its setup
        // is timed and counted in its peak.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        for (std::size_t at = 0; at < reply.size(); at += kPiece)
            XML_Parse(parser, reply.data() + at, static_cast<int>(std::min(kPiece, reply.size() - at)), XML_FALSE);
        if (XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("the reply did not parse");
        XML_ParserFree(parser);
        peak = std::max(peak, HeapPeak() - base);
    }
    Report(state, peak);
}
BENCHMARK(BM_ExpatAloneSongList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
