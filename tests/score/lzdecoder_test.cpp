// The decompressor against golden streams and against our compressor.
#include "score/file/lzdecoder.h"

#include "tools/writer/lz_compressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using score::CLzDecoder;
using score::FreeLzDecoder;
using score::LzDecoderRead;
using score::MemorySource;
using score::ReadFromMemorySource;
using score::kLzWindowSize;

namespace {

using Bytes = std::vector<uint8_t>;
using mtdwriter::LzCompressor;
using mtdwriter::LzMemberOptions;
using mtdwriter::LzSymbol;

// Owns the bytes and a MemorySource over them. `memory` is built from `bytes.data()`, which works
// only because `bytes` is declared first. A copy of a Source would keep a `memory` that points
// into the original's bytes.
struct Source {
    explicit Source(Bytes data) : bytes(std::move(data)), memory{bytes.data(), bytes.size()} {}
    Bytes bytes;
    MemorySource memory;
};

// Adapts a Source to the read callback the decoder takes. `context` must point to a Source, never
// to a bare MemorySource.
int32_t ReadSource(void* buffer, int32_t count, void* context)
{
    return ReadFromMemorySource(buffer, count, &static_cast<Source*>(context)->memory);
}

// Asks for `count` bytes in one call and shrinks the buffer to what came back. A negative result
// counts as zero, so a failed read gives an empty vector rather than garbage.
Bytes ReadAll(CLzDecoder& decoder, uint32_t count)
{
    Bytes out(count);
    int32_t got = LzDecoderRead(out.data(), static_cast<int32_t>(count), &decoder);
    out.resize(static_cast<size_t>(std::max(got, 0)));
    return out;
}

// Decodes a single-member stream; `endSeen` tells whether the end code followed.
Bytes Decode(const Bytes& stream, bool* endSeen = nullptr, uint32_t* announced = nullptr)
{
    Source source(stream);
    // Every single-member decode here passes true, while the tests that Restart into a further
    // member pass false.
    auto decoder = CLzDecoder::Create(ReadSource, &source, true);
    EXPECT_TRUE(decoder);
    if (!decoder)
        return {};
    if (announced)
        *announced = decoder->DecompressedSize();
    // Asks for exactly the announced size. Output is shorter only when the input ends early or a
    // symbol is refused.
    Bytes out = ReadAll(*decoder, decoder->DecompressedSize());
    // FreeLzDecoder reports whether the end code followed the member, and leaves the pointer null
    // (see MembersShareWindowAndModel). So the flag is taken here, before the decoder is gone.
    bool end = FreeLzDecoder(&decoder);
    if (endSeen)
        *endSeen = end;
    return out;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Fixed streams pin the bit layout and the model from outside. A change made to the decoder and
// the compressor together would still pass the round trips, but not these.
TEST(LzDecoder, GoldenStreams)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::string expected;
    };
    const Case cases[] = {
        {"A", {0x00, 0x01, 0x5b, 0x2e, 0xa0}, "A"},
        {"ABCDE", {0x00, 0x05, 0x5b, 0x67, 0xc6, 0xc9, 0xdd, 0x40}, "ABCDE"},
        {"abc and a copy", {0x00, 0x06, 0x6b, 0x46, 0xc2, 0xec, 0x08, 0x20}, "abcabc"},
    };
    for (const auto& c : cases) {
        bool endSeen = false;
        EXPECT_EQ(Decode(c.stream, &endSeen), Text(c.expected)) << c.name;
        EXPECT_TRUE(endSeen) << c.name;
    }
}

TEST(LzDecoder, LongSizeWord)
{
    Source source({0x80, 0x01, 0x00, 0x02});
    // Only the announced size is checked; no symbol is decoded from these bytes.
    auto decoder = CLzDecoder::Create(ReadSource, &source, false);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->DecompressedSize(), 65537u);
}

TEST(LzDecoder, MissingOrCutSizeWord)
{
    struct Case {
        Bytes stream;
        uint32_t size;
    };
    // An empty input and a one-byte input both announce zero. The three-byte input still announces
    // 5 but holds no symbols. In each case the decoder must already be done and yield nothing.
    const Case cases[] = {{{}, 0}, {{0x00}, 0}, {{0x80, 0x05, 0x00}, 5}};
    for (const auto& c : cases) {
        Source source(c.stream);
        auto decoder = CLzDecoder::Create(ReadSource, &source, true);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->DecompressedSize(), c.size);
        EXPECT_TRUE(decoder->IsDone());
        uint8_t byte;
        EXPECT_EQ(LzDecoderRead(&byte, 1, decoder.get()), 0);
    }
}

TEST(LzDecoder, RoundTripsOurCompressor)
{
    // Fixed seeds keep every run on the same data, so a failure can be replayed.
    std::mt19937 random(7);
    Bytes noise(50000);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random());
    Bytes repetitive;
    for (int i = 0; i < 60000; ++i)
        repetitive.push_back(static_cast<uint8_t>("staff line "[i % 11]));
    Bytes skewed(80000);
    for (auto& b : skewed)
        b = static_cast<uint8_t>(random() % 7 == 0 ? random() : random() % 4);
    const std::pair<const char*, Bytes*> cases[] = {{"noise", &noise}, {"repetitive", &repetitive}, {"skewed", &skewed}};
    for (const auto& [name, data] : cases) {
        // Each input goes through both forms of the size word, because the compressor writes
        // either one on request.
        for (bool longWord : {false, true}) {
            LzMemberOptions options;
            options.longSizeWord = longWord;
            bool endSeen = false;
            EXPECT_EQ(Decode(LzCompressor::Compress(*data, options), &endSeen), *data) << name;
            EXPECT_TRUE(endSeen) << name;
        }
    }
}

TEST(LzDecoder, ManySymbolsKeepTheModelInStep)
{
    // Long runs push weights through the halving and past 16 bits; any
    // difference from the encoder's model would garble the output.
    std::mt19937 random(11);
    Bytes data;
    // A three-letter cycle with a random byte about once in fifty, over 400,000 bytes, so the
    // weights keep growing and being halved.
    for (int i = 0; i < 400000; ++i)
        data.push_back(random() % 50 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>('a' + i % 3));
    EXPECT_EQ(Decode(LzCompressor::Compress(data)), data);

    LzCompressor single;
    // Handing the symbols in directly stops the compressor from turning the run into copies. The
    // model therefore sees 70,000 identical literal codes.
    std::vector<LzSymbol> symbols(70000, LzSymbol::Literal('x'));
    ASSERT_TRUE(single.AddMemberSymbols(symbols));
    EXPECT_EQ(Decode(single.Finish()), Bytes(70000, 'x'));
}

TEST(LzDecoder, ExtraBitsComeLeastSignificantFirst)
{
    LzCompressor compressor;
    std::vector<LzSymbol> symbols = {LzSymbol::Literal('1'), LzSymbol::Literal('2'), LzSymbol::Literal('3'),
                                     LzSymbol::Literal('4'), LzSymbol::Raw(257, 1)};
    LzMemberOptions options; // a raw symbol does not count towards the announced size
    options.overrideSize = true;
    // Seven is the four literals plus the three bytes the raw symbol must expand to. The size has
    // to be given by hand because of the rule noted above.
    options.announcedSize = 7;
    ASSERT_TRUE(compressor.AddMemberSymbols(symbols, options));
    EXPECT_EQ(Decode(compressor.Finish()), Text("1234123"));
}

TEST(LzDecoder, LongestCopyStartsAtTheOldestByte)
{
    std::vector<LzSymbol> symbols;
    Bytes expected;
    for (int i = 0; i < kLzWindowSize; ++i) {
        // Adding i / 256 keeps consecutive blocks of 256 from repeating. A copy taken from the
        // wrong place in the window would then show as a mismatch.
        uint8_t value = static_cast<uint8_t>(i * 7 + i / 256);
        symbols.push_back(LzSymbol::Literal(value));
        expected.push_back(value);
    }
    symbols.push_back(LzSymbol::Raw(628, 0x3FFF)); // 64 bytes from distance 21,903
    // The copy must reproduce the very first 64 bytes written, so it reaches back to the oldest
    // byte the full window still holds.
    for (int i = 0; i < 64; ++i)
        expected.push_back(expected[static_cast<size_t>(i)]);
    LzCompressor compressor;
    LzMemberOptions options;
    options.overrideSize = true;
    // The raw symbol is not counted, so the size must be given to cover the window plus the copy.
    options.announcedSize = static_cast<uint32_t>(expected.size());
    ASSERT_TRUE(compressor.AddMemberSymbols(symbols, options));
    EXPECT_EQ(Decode(compressor.Finish()), expected);
}

// Reads a single-member stream `piece` bytes a call.
Bytes DecodeInPieces(const Bytes& stream, int32_t piece)
{
    Source source(stream);
    auto decoder = CLzDecoder::Create(ReadSource, &source, true);
    EXPECT_TRUE(decoder);
    Bytes out;
    if (!decoder)
        return out;
    Bytes block(static_cast<size_t>(piece));
    // Reads stop when the decoder returns zero or a negative count. Each block adds only the bytes
    // actually returned.
    for (int32_t got; (got = LzDecoderRead(block.data(), piece, decoder.get())) > 0;)
        out.insert(out.end(), block.begin(), block.begin() + got);
    // Reading in pieces must still reach the end code.
    EXPECT_TRUE(FreeLzDecoder(&decoder));
    return out;
}

TEST(LzDecoder, CopiesAnywhereInTheWindowMatchAPlainHistory)
{
    // Each copy lands where the window's ring puts its source or its target
    // somewhere awkward; the output must equal a plain byte-by-byte history,
    // whether it is read at once or a few bytes a call.
    struct Case {
        const char* name;
        int literals; // before the copy
        int length;
        int distance;
    };
    // Literal counts past w, and near 2 * w, make the ring wrap once before the copies.
    const int w = kLzWindowSize;
    const Case cases[] = {
        {"apart in the window", 30000, 20, 1000},
        {"target just before its source", w + 100, 64, w - 5},
        {"source wraps at the window's end", w + 30, 64, 64},
        {"target wraps at the window's end", 2 * w - 20, 50, 100},
        {"before the window ever wrapped", 500, 3, 3},
    };
    std::mt19937 random(5);
    for (const auto& c : cases) {
        std::vector<LzSymbol> symbols;
        Bytes expected;
        for (int i = 0; i < c.literals; ++i) {
            auto value = static_cast<uint8_t>(random());
            symbols.push_back(LzSymbol::Literal(value));
            expected.push_back(value);
        }
        // Two copies back to back, then a literal, so a pending copy meets the next symbol.
        for (int copy = 0; copy < 2; ++copy) {
            symbols.push_back(LzSymbol::Copy(c.length, c.distance));
            for (int i = 0; i < c.length; ++i)
                expected.push_back(expected[expected.size() - static_cast<size_t>(c.distance)]);
        }
        symbols.push_back(LzSymbol::Literal('!'));
        expected.push_back('!');
        LzCompressor compressor;
        ASSERT_TRUE(compressor.AddMemberSymbols(symbols)) << c.name;
        Bytes stream = compressor.Finish();
        EXPECT_EQ(Decode(stream), expected) << c.name;
        // Piece sizes of 1, 7, 61 and 4096 make reads stop inside a copy, and across the ring's
        // end, at different points.
        for (int32_t piece : {1, 7, 61, 4096})
            EXPECT_EQ(DecodeInPieces(stream, piece), expected) << c.name << ", " << piece << " bytes a call";
    }
}

TEST(LzDecoder, CopyFromBeforeTheStartIsInvalid)
{
    LzCompressor compressor;
    // The copy reaches five bytes back when only two exist. The size still counts its three bytes
    // plus the last literal, giving 6.
    std::vector<LzSymbol> symbols = {LzSymbol::Literal('a'), LzSymbol::Literal('b'), LzSymbol::Copy(3, 5),
                                     LzSymbol::Literal('c')};
    ASSERT_TRUE(compressor.AddMemberSymbols(symbols));
    Source source(compressor.Finish());
    auto decoder = CLzDecoder::Create(ReadSource, &source, true);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->DecompressedSize(), 6u);
    // Decoding stops at the invalid copy. Only the two literals come out, and the trailing literal
    // is never reached.
    EXPECT_EQ(ReadAll(*decoder, 6), Text("ab"));
    EXPECT_TRUE(decoder->IsDone());
}

TEST(LzDecoder, LoneMemberNeverWritesPastItsWindow)
{
    // The member announces 4 bytes but holds 40: its 4-byte window must not overflow.
    LzCompressor compressor;
    std::vector<LzSymbol> symbols;
    for (int i = 0; i < 10; ++i)
        symbols.push_back(LzSymbol::Literal(static_cast<uint8_t>('a' + i)));
    for (int i = 0; i < 3; ++i)
        symbols.push_back(LzSymbol::Copy(10, 10));
    LzMemberOptions options;
    options.overrideSize = true;
    options.announcedSize = 4;
    ASSERT_TRUE(compressor.AddMemberSymbols(symbols, options));
    Source source(compressor.Finish());
    auto decoder = CLzDecoder::Create(ReadSource, &source, true);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(ReadAll(*decoder, 4), Text("abcd"));
    // Once the announced four bytes are out, later reads give nothing, however many bytes are
    // asked for.
    EXPECT_EQ(ReadAll(*decoder, 100), Bytes{});
    EXPECT_TRUE(decoder->IsDone());
}

TEST(LzDecoder, MissingEndCodeIsReported)
{
    // Five bytes announced, then another literal where the end code belongs.
    LzCompressor compressor;
    std::vector<LzSymbol> symbols;
    for (char c : std::string("helloX"))
        symbols.push_back(LzSymbol::Literal(static_cast<uint8_t>(c)));
    LzMemberOptions options;
    options.overrideSize = true;
    options.announcedSize = 5;
    ASSERT_TRUE(compressor.AddMemberSymbols(symbols, options));
    // endSeen starts true, so a false result proves Decode wrote it.
    bool endSeen = true;
    EXPECT_EQ(Decode(compressor.Finish(false), &endSeen), Text("hello"));
    EXPECT_FALSE(endSeen);
}

TEST(LzDecoder, InputEndingInsideAMemberGivesAShortRead)
{
    Bytes data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    Bytes stream = LzCompressor::Compress(data);
    // Halving the stream cuts it inside the member, so decoding runs out of input before the
    // announced size.
    stream.resize(stream.size() / 2);
    Bytes out = Decode(stream);
    EXPECT_LT(out.size(), data.size());
    // Whatever does come out must be a correct prefix of the input.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
}

TEST(LzDecoder, MembersShareWindowAndModel)
{
    Bytes page1 = Text("treble clef, common time, quarter notes on every line");
    Bytes page2 = Text("quarter notes on every line, then a bar line; treble clef again");
    LzCompressor compressor;
    compressor.AddMember(page1);
    compressor.AddMember(page2);
    // The second page repeats phrases from the first, so its member can refer back into the first
    // member's output.
    auto members = compressor.FinishMembers(true);
    ASSERT_EQ(members.size(), 2u);

    Source first(members[0]);
    Source second(members[1]);
    auto decoder = CLzDecoder::Create(ReadSource, &first, false);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(ReadAll(*decoder, decoder->DecompressedSize()), page1);
    // Restart returns 0 on success. It takes the next member's size from the new source while
    // keeping the window and model.
    ASSERT_EQ(decoder->Restart(ReadSource, &second, false), 0);
    EXPECT_EQ(decoder->DecompressedSize(), page2.size());
    EXPECT_EQ(ReadAll(*decoder, decoder->DecompressedSize()), page2);
    EXPECT_TRUE(FreeLzDecoder(&decoder));
    // Freeing also clears the caller's pointer.
    EXPECT_EQ(decoder, nullptr);
}

TEST(LzDecoder, CopyLeftPendingContinuesInTheNextMember)
{
    // The first member announces 9 bytes but ends with a copy of 6: the last
    // three bytes of that copy open the second member.
    LzCompressor compressor;
    std::vector<LzSymbol> first;
    for (char c : std::string("abcdef"))
        first.push_back(LzSymbol::Literal(static_cast<uint8_t>(c)));
    first.push_back(LzSymbol::Copy(6, 6));
    LzMemberOptions options;
    options.overrideSize = true;
    options.announcedSize = 9;
    ASSERT_TRUE(compressor.AddMemberSymbols(first, options));
    std::vector<LzSymbol> second = {LzSymbol::Literal('!')};
    LzMemberOptions secondOptions;
    secondOptions.overrideSize = true;
    secondOptions.announcedSize = 4;
    ASSERT_TRUE(compressor.AddMemberSymbols(second, secondOptions));
    auto members = compressor.FinishMembers(true);

    Source a(members[0]);
    Source b(members[1]);
    auto decoder = CLzDecoder::Create(ReadSource, &a, false);
    ASSERT_TRUE(decoder);
    // Seven bytes, then two, splits the six-byte copy after its first byte, so the decoder must
    // keep the copy's progress between reads.
    Bytes out = ReadAll(*decoder, 7);
    Bytes rest = ReadAll(*decoder, 2); // a read may stop inside a copy
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out, Text("abcdefabc"));
    ASSERT_EQ(decoder->Restart(ReadSource, &b, false), 0);
    // The three bytes of the copy still pending come first, then the new member's literal,
    // together making its announced four.
    EXPECT_EQ(ReadAll(*decoder, 4), Text("def!"));
    EXPECT_TRUE(FreeLzDecoder(&decoder));
}

TEST(LzDecoder, ProgressHoldsTheNextOutputAddress)
{
    // Starting from a non-null value shows that Create itself clears the progress pointer.
    uint8_t* progress = reinterpret_cast<uint8_t*>(1);
    Source source(LzCompressor::Compress(Text("progress")));
    auto decoder = CLzDecoder::Create(ReadSource, &source, true, &progress);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(progress, nullptr);
    Bytes out(8);
    ASSERT_EQ(LzDecoderRead(out.data(), 8, decoder.get()), 8);
    // After the read, progress points one past the last byte written into `out`.
    EXPECT_EQ(progress, out.data() + 8);
}

TEST(LzDecoder, FreeWithoutDecoderIsFine)
{
    // An empty pointer and a null pointer to a pointer are both accepted and report true.
    std::unique_ptr<CLzDecoder> none;
    EXPECT_TRUE(FreeLzDecoder(&none));
    EXPECT_TRUE(FreeLzDecoder(nullptr));
}

TEST(LzDecoder, RestartAfterDoneReadsNoSizeWord)
{
    // The first five bytes are the "A" golden stream; the two bytes after it must stay unread.
    Source source({0x00, 0x01, 0x5b, 0x2e, 0xa0, 0x00, 0x02});
    auto decoder = CLzDecoder::Create(ReadSource, &source, false);
    ASSERT_TRUE(decoder);
    // Asking for two bytes gives one: the end code follows 'A', and the decoder is done.
    EXPECT_EQ(ReadAll(*decoder, 2), Text("A")); // the end code follows 'A'
    EXPECT_TRUE(decoder->IsDone());
    // After the end code, Restart with no source reads no size word: it announces zero and the two
    // trailing bytes remain.
    ASSERT_EQ(decoder->Restart(nullptr, nullptr, false), 0);
    EXPECT_EQ(decoder->DecompressedSize(), 0u);
    EXPECT_EQ(source.memory.remaining, 2u);
}

} // namespace
