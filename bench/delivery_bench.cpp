// The delivery service's reply parser on a 10,000-song list reply, fed in the
// transport's 8192-byte pieces: time and peak heap, next to expat alone (no-op
// handlers) on the same bytes.
#include <benchmark/benchmark.h>

#include <expat.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "library/delivery_response_parser.h"
#include "bench/delivery_replies.h"

using library::DeliveryResponseParser;

// ---------------------------------------------------------------------------
// Heap accounting at the C library's level, so expat's own allocations count
// as well as ours: every malloc family call of the process goes through here.

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {

using bench_replies::SongListReply;

std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

void Count(std::int64_t change)
{
    std::int64_t now = heapInUse.fetch_add(change) + change;
    std::int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) { }
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    if (block)
        Count(static_cast<std::int64_t>(malloc_usable_size(block)));
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    if (block)
        Count(static_cast<std::int64_t>(malloc_usable_size(block)));
    return block;
}

void* realloc(void* old, std::size_t size)
{
    std::int64_t before = old ? static_cast<std::int64_t>(malloc_usable_size(old)) : 0;
    void* block = __libc_realloc(old, size);
    if (block)
        Count(static_cast<std::int64_t>(malloc_usable_size(block)) - before);
    else if (size == 0)
        Count(-before);
    return block;
}

void free(void* block)
{
    if (block)
        Count(-static_cast<std::int64_t>(malloc_usable_size(block)));
    __libc_free(block);
}

} // extern "C"

namespace {

constexpr std::size_t kPiece = 8192;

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
    DeliveryResponseParser parser;
    parser.Create();
    std::int64_t peak = 0;
    for (auto _ : state) {
        std::int64_t base = heapInUse.load();
        heapPeak.store(base);
        parser.Reset();
        for (std::size_t at = 0; at < reply.size(); at += kPiece)
            parser.Parse(reply.data() + at, std::min(kPiece, reply.size() - at), false);
        if (!parser.Parse(nullptr, 0, true) || parser.FindLastResult()->Songs().size() != 10000)
            state.SkipWithError("the reply did not parse");
        peak = std::max(peak, heapPeak.load() - base);
    }
    Report(state, peak);
}
BENCHMARK(BM_DeliveryParserSongList)->Unit(benchmark::kMillisecond);

void BM_ExpatAloneSongList(benchmark::State& state)
{
    const std::string& reply = SongListReply();
    std::int64_t peak = 0;
    for (auto _ : state) {
        std::int64_t base = heapInUse.load();
        heapPeak.store(base);
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        for (std::size_t at = 0; at < reply.size(); at += kPiece)
            XML_Parse(parser, reply.data() + at, static_cast<int>(std::min(kPiece, reply.size() - at)), XML_FALSE);
        if (XML_Parse(parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK)
            state.SkipWithError("the reply did not parse");
        XML_ParserFree(parser);
        peak = std::max(peak, heapPeak.load() - base);
    }
    Report(state, peak);
}
BENCHMARK(BM_ExpatAloneSongList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
