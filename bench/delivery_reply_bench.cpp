// The delivery service's reply parser next to expat alone (no-op handlers) on
// the same bytes, both in this process and fed in the transport's 8192-byte
// pieces: a 10,000-song list reply, and 50 MiB of `prd` records, which the
// parser reads up to its size cap (large records) or its record cap (small
// ones). Then filing many reply records into the manager's lists.
#include "library/delivery_response_parser.h"
#include "library/song_entry_list.h"
#include "library/transposition_set.h"
#include "bench/delivery_replies.h"

#include <benchmark/benchmark.h>

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <string>

using library::DeliveryResponseParser;
using library::SongEntry;
using library::SongEntryList;
using library::TranspositionEntry;
using library::TranspositionSetList;

namespace {

using bench_replies::Head;
using bench_replies::SongListReply;

constexpr std::size_t kPiece = 8192;
constexpr std::size_t kLargeReplyBytes = 50u << 20;

// About 50 MiB of distinct products, every one kept, as a service would send
// an account's whole order history.
std::string ProductReply(bool smallRecords)
{
    std::string text = Head("available") + "  <products>\r\n";
    text.reserve(kLargeReplyBytes + 1024);
    for (std::uint64_t i = 0; text.size() < kLargeReplyBytes; ++i) {
        const std::string number = std::to_string(1000000 + i % 9000000);
        const std::string order = std::to_string(i);
        if (smallRecords) {
            text += "<prd><ppn>AB" + number + "</ppn><oid>" + order + "</oid></prd>\r\n";
            continue;
        }
        text += "    <prd>\r\n      <ppn>AB" + number + "</ppn><oid>ORD-" + order + "</oid><srn>SRN-" + order
            + "</srn><frn>3</frn>\r\n      <siz>123456</siz><dwns>2</dwns><code>0</code>"
              "<reason>Delivered to the account on the order's own day</reason>\r\n    </prd>\r\n";
    }
    text += "  </products>\r\n</DeliveryAPI>\r\n";
    return text;
}

const std::string& LargeProductReply()
{
    static const std::string reply = ProductReply(false);
    return reply;
}

const std::string& SmallProductReply()
{
    static const std::string reply = ProductReply(true);
    return reply;
}

// Feeds the reply as the transport does; the bytes offered until the parser
// finished or refused.
std::size_t FeedParser(DeliveryResponseParser& parser, const std::string& reply, bool& ok)
{
    std::size_t fed = 0;
    ok = true;
    while (ok && fed < reply.size()) {
        const std::size_t count = std::min(kPiece, reply.size() - fed);
        ok = parser.Parse(reply.data() + fed, count, false);
        fed += count;
    }
    if (ok)
        ok = parser.Parse(nullptr, 0, true);
    return fed;
}

std::size_t FeedExpat(const std::string& reply)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    std::size_t fed = 0;
    bool ok = true;
    while (ok && fed < reply.size()) {
        const std::size_t count = std::min(kPiece, reply.size() - fed);
        ok = XML_Parse(parser, reply.data() + fed, static_cast<int>(count), XML_FALSE) == XML_STATUS_OK;
        fed += count;
    }
    if (ok)
        ok = XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? fed : 0;
}

void Report(benchmark::State& state, const std::string& reply, std::size_t bytesRead)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytesRead));
    state.counters["reply_MiB"] = static_cast<double>(reply.size()) / (1 << 20);
    state.counters["read_MiB"] = static_cast<double>(bytesRead) / (1 << 20);
}

// `expected` is what the parse must end with: "" for a whole reply, else a
// word of the error that stopped it.
void RunParser(benchmark::State& state, const std::string& reply, const char* expected)
{
    DeliveryResponseParser parser;
    parser.Create();
    std::size_t read = 0;
    for (auto _ : state) {
        parser.Reset();
        bool ok = false;
        read = FeedParser(parser, reply, ok);
        const bool asExpected = *expected ? !ok && parser.ErrorText().find(expected) != std::string::npos
                                          : ok && parser.CountResults() == 1;
        if (!asExpected) {
            state.SkipWithError(("unexpected end of the parse: " + parser.ErrorText()).c_str());
            break;
        }
    }
    Report(state, reply, read);
}

void RunExpat(benchmark::State& state, const std::string& reply)
{
    std::size_t read = 0;
    for (auto _ : state) {
        read = FeedExpat(reply);
        if (read == 0) {
            state.SkipWithError("expat refused the reply");
            break;
        }
    }
    Report(state, reply, read);
}

void BM_ParserSongList(benchmark::State& state)
{
    RunParser(state, SongListReply(), "");
}
BENCHMARK(BM_ParserSongList)->Unit(benchmark::kMillisecond);

void BM_ExpatAloneSongList(benchmark::State& state)
{
    RunExpat(state, SongListReply());
}
BENCHMARK(BM_ExpatAloneSongList)->Unit(benchmark::kMillisecond);

// Stops at the reply size cap, 32 MiB in.
void BM_ParserLargeProducts(benchmark::State& state)
{
    RunParser(state, LargeProductReply(), "larger");
}
BENCHMARK(BM_ParserLargeProducts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpatAloneLargeProducts(benchmark::State& state)
{
    RunExpat(state, LargeProductReply());
}
BENCHMARK(BM_ExpatAloneLargeProducts)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stops at the record cap, 200,000 products in.
void BM_ParserSmallProducts(benchmark::State& state)
{
    RunParser(state, SmallProductReply(), "records");
}
BENCHMARK(BM_ParserSmallProducts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpatAloneSmallProducts(benchmark::State& state)
{
    RunExpat(state, SmallProductReply());
}
BENCHMARK(BM_ExpatAloneSmallProducts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A record cap's worth of songs filed into the Sync list: distinct pieces,
// or every one a version of the same piece (one long chain) in shuffled order.
void BM_FileSongs(benchmark::State& state)
{
    const bool onePiece = state.range(1) != 0;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        SongEntryList list;
        std::uint32_t mix = 12345;
        for (std::uint32_t i = 0; i < count; ++i) {
            auto song = std::make_unique<SongEntry>();
            mix = mix * 1103515245u + 12345u;
            song->productNumber
                = onePiece ? "AB1234567" + std::to_string(mix % 100000) : "AB" + std::to_string(1000000 + i);
            list.Insert(std::move(song));
        }
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileSongs)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

// A record cap's worth of transpositions filed into their sets: distinct
// songs, or one song's set with every entry (a repeat every tenth).
void BM_FileTranspositions(benchmark::State& state)
{
    const bool onePiece = state.range(1) != 0;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        TranspositionSetList sets;
        for (std::uint32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<TranspositionEntry>();
            const std::uint32_t version = i % 10 == 9 ? i - 9 : i;
            entry->productNumber
                = onePiece ? "AB1234567" + std::to_string(version) : "AB" + std::to_string(1000000 + i);
            entry->key = "D Major";
            entry->semitoneOffset = static_cast<std::int32_t>(i % 12);
            sets.Add(entry);
        }
        benchmark::DoNotOptimize(sets.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileTranspositions)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
