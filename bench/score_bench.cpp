// Score engine benchmarks:
//  - decompression throughput (MB/s of output) of our decoder next to zlib's
//    inflate of the same bytes, on drawing-code-like, random and repetitive data;
//  - reading a 200-page compressed score from memory: time and peak heap.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "score/file/lzdecoder.h"
#include "score/document/mtdfile.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/lz_compressor.h"
#include "tools/writer/sample_pages.h"

using score::CLzDecoder;
using score::FontAvailability;
using score::FreeLzDecoder;
using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;

namespace {

using Bytes = std::vector<uint8_t>;
// Every sample kind is exactly this size, 2 MiB or 2,097,152 bytes, so the throughput of the three
// kinds is measured over the same amount of output.
constexpr size_t kSampleSize = 2 * 1024 * 1024;

Bytes DrawingCodeData()
{
    Bytes data;
    // Whole sample pages are appended until there are at least kSampleSize bytes; the resize below
    // trims the overflow, so the sample may end partway through a page.
    for (int page = 0; data.size() < kSampleSize; ++page) {
        Bytes code = mtdwriter::MakeSamplePage(page, 5);
        data.insert(data.end(), code.begin(), code.end());
    }
    data.resize(kSampleSize);
    return data;
}

Bytes RandomData()
{
    Bytes data(kSampleSize);
    // The fixed seed gives the same bytes in every run; each 32-bit draw is cut to its low byte by
    // the cast.
    std::mt19937 random(1234);
    for (auto& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}

Bytes RepetitiveData()
{
    Bytes data(kSampleSize);
    const std::string pattern = "staff line, notehead, stem, beam; ";
    // Byte i is pattern[i % pattern.size()], so the text repeats end to end across the whole
    // buffer.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(pattern[i % pattern.size()]);
    return data;
}

struct Sample {
    Bytes plain;
    Bytes ours; // one member with the end code
    Bytes zlib;
};

// Each kind is built and compressed once, on its first use, and kept in this function's static
// map, so the compression work falls outside the timed loops; std::map keeps the returned
// references valid as later kinds are added. Any kind other than "drawing_code" or "random" gets
// the repetitive data.
const Sample& SampleOf(const std::string& kind)
{
    static std::map<std::string, Sample> samples;
    auto found = samples.find(kind);
    if (found != samples.end())
        return found->second;
    Sample sample;
    sample.plain = kind == "drawing_code" ? DrawingCodeData() : kind == "random" ? RandomData() : RepetitiveData();
    sample.ours = mtdwriter::LzCompressor::Compress(sample.plain);
    // compressBound is zlib's worst-case output size; compress2 writes the real length back into
    // size, and the second resize trims the buffer to it.
    uLongf size = compressBound(sample.plain.size());
    sample.zlib.resize(size);
    compress2(sample.zlib.data(), &size, sample.plain.data(), sample.plain.size(), Z_DEFAULT_COMPRESSION);
    sample.zlib.resize(size);
    return samples.emplace(kind, std::move(sample)).first->second;
}

void BM_Decompress(benchmark::State& state, const std::string& kind)
{
    const Sample& sample = SampleOf(kind);
    // The output buffer is allocated once, outside the timed loop, and each iteration must fill
    // all of it.
    Bytes out(sample.plain.size());
    for (auto _ : state) {
        // A fresh source each iteration starts reading at the first compressed byte again, and
        // creating and freeing the decoder are timed along with the decode.
        MemorySource source{sample.ours.data(), sample.ours.size()};
        auto decoder = CLzDecoder::Create(ReadFromMemorySource, &source, true);
        // A decoder that could not be created counts as 0 bytes read, which fails the length check
        // below.
        int32_t got = decoder ? decoder->Read(out.data(), static_cast<int32_t>(out.size())) : 0;
        if (got != static_cast<int32_t>(out.size()))
            state.SkipWithError("short decode");
        FreeLzDecoder(&decoder);
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput counts output bytes, not input: 100 iterations count 100 × 2,097,152 =
    // 209,715,200 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
    // Compressed size over plain size: 524,288 compressed bytes give 0.25.
    state.counters["ratio"] = static_cast<double>(sample.ours.size()) / static_cast<double>(sample.plain.size());
}

void BM_ZlibInflate(benchmark::State& state, const std::string& kind)
{
    const Sample& sample = SampleOf(kind);
    Bytes out(sample.plain.size());
    for (auto _ : state) {
        // uncompress reads size as the room in out and writes back the length it produced, so it
        // is reset on every iteration.
        uLongf size = out.size();
        if (uncompress(out.data(), &size, sample.zlib.data(), sample.zlib.size()) != Z_OK || size != out.size()) {
            state.SkipWithError("inflate failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
    state.counters["ratio"] = static_cast<double>(sample.zlib.size()) / static_cast<double>(sample.plain.size());
}

// Font usability is answered at once: the benchmark measures the reader, not fontconfig.
class AllFontsUsable : public FontAvailability {
public:
    bool IsUsable(const char*) override { return true; }
    bool AddInstalled(const char*) override { return false; }
};

void BM_ReadScore200Pages(benchmark::State& state)
{
    // The 200-page file is built once, the first time this benchmark runs and before its timed
    // loop, then reused by every later run.
    static const Bytes file = [] {
        mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(0);
        for (int page = 0; page < 200; ++page)
            spec.pages.push_back({mtdwriter::MakeSamplePage(page, 5), true});
        return mtdwriter::WriteScoreFile(spec);
    }();
    AllFontsUsable fonts;
    int64_t worstPeak = 0;
    for (auto _ : state) {
        // The peak is taken relative to the heap already in use: 10 MB in use before and a 14 MB
        // peak count 4 MB. The largest such figure over all iterations is kept.
        int64_t before = HeapInUse();
        ResetHeapPeak();
        // A new MtdFile each iteration, so every read starts from nothing and its destruction is
        // timed as well.
        MtdFile score;
        score.SetFontAvailability(&fonts);
        MemorySource source{file.data(), file.size()};
        if (score.Read(ReadFromMemorySource, &source, nullptr) != 0 || score.PageCount() != 200) {
            state.SkipWithError("read failed");
        }
        worstPeak = std::max(worstPeak, HeapPeak() - before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["file_KB"] = static_cast<double>(file.size()) / 1024.0;
    state.counters["peak_heap_KB"] = static_cast<double>(worstPeak) / 1024.0;
}

// Collects the throughput of each run so the comparison can be printed at the end.
class ComparingReporter : public benchmark::ConsoleReporter {
public:
    // Runs without a bytes_per_second counter are skipped; a repeated benchmark name keeps the
    // last figure.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                throughput_[run.benchmark_name()] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Compare() const
    {
        std::printf("\nDecompression throughput (MB/s of output)\n");
        std::printf("%-14s %12s %12s %14s\n", "data", "ours", "zlib", "ours / zlib");
        // These keys match the names BENCHMARK_CAPTURE gives the registrations below, such as
        // "BM_Decompress/random"; a kind missing either side prints no row.
        for (const char* kind : {"drawing_code", "random", "repetitive"}) {
            auto ours = throughput_.find(std::string("BM_Decompress/") + kind);
            auto zlib = throughput_.find(std::string("BM_ZlibInflate/") + kind);
            if (ours == throughput_.end() || zlib == throughput_.end())
                continue;
            // MB here means 10^6 bytes; a last column above 1 means our decoder produced output
            // faster than zlib.
            double oursMb = ours->second / 1e6, zlibMb = zlib->second / 1e6;
            std::printf("%-14s %12.1f %12.1f %14.3f\n", kind, oursMb, zlibMb, oursMb / zlibMb);
        }
        // ru_maxrss is in kilobytes on Linux and covers the whole process, including the cached
        // samples and the score file.
        struct rusage usage { };
        if (getrusage(RUSAGE_SELF, &usage) == 0)
            std::printf("\nPeak resident set of the whole run: %ld KB\n", usage.ru_maxrss);
    }

private:
    std::map<std::string, double> throughput_;
};

} // namespace

BENCHMARK_CAPTURE(BM_Decompress, drawing_code, std::string("drawing_code"));
BENCHMARK_CAPTURE(BM_ZlibInflate, drawing_code, std::string("drawing_code"));
BENCHMARK_CAPTURE(BM_Decompress, random, std::string("random"));
BENCHMARK_CAPTURE(BM_ZlibInflate, random, std::string("random"));
BENCHMARK_CAPTURE(BM_Decompress, repetitive, std::string("repetitive"));
BENCHMARK_CAPTURE(BM_ZlibInflate, repetitive, std::string("repetitive"));
BENCHMARK(BM_ReadScore200Pages)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The reporter has to be passed in for its ReportRuns to see each run; Compare can only print
    // once every benchmark has finished.
    ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Compare();
    benchmark::Shutdown();
    return 0;
}
