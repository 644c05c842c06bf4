// Compressor for the score file's page and score-data streams: LZ77 copies in a
// ring window plus one adaptive Huffman tree, the exact inverse of the reader's
// decoder. Several members share one window and model, as the pages of a file do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mtdwriter {

inline constexpr int kLzWindowSize = 21903;
inline constexpr int kLzSymbolCount = 629;
inline constexpr int kLzEndCode = 256;
inline constexpr int kLzMinCopy = 3;
inline constexpr int kLzMaxCopy = 64;
inline constexpr int kLzClassCount = 6;
inline constexpr int kLzExtraBits[kLzClassCount] = {4, 6, 8, 10, 12, 14};
inline constexpr int kLzDistanceBase[kLzClassCount] = {0, 16, 80, 336, 1360, 5456};

// One symbol of a member, for callers that spell a stream out by hand.
struct LzSymbol {
    enum class Kind { kLiteral, kCopy, kEnd, kRaw };
    Kind kind = Kind::kLiteral;
    uint8_t byte = 0; // kLiteral
    int length = 0; // kCopy: 3 to 64
    int distance = 0; // kCopy: length to length + 21,839
    int rawSymbol = 0; // kRaw: any symbol 0 to 628 ...
    uint32_t rawExtra = 0; // ... followed by these extra bits (copy symbols only);
                           // raw symbols add nothing to History()

    static LzSymbol Literal(uint8_t value) { return {Kind::kLiteral, value, 0, 0, 0, 0}; }
    static LzSymbol Copy(int length, int distance) { return {Kind::kCopy, 0, length, distance, 0, 0}; }
    static LzSymbol End() { return {Kind::kEnd, 0, 0, 0, 0, 0}; }
    static LzSymbol Raw(int symbol, uint32_t extra = 0) { return {Kind::kRaw, 0, 0, 0, symbol, extra}; }
};

// The decoder's adaptive code tree, mirrored node for node: the same numbering,
// the same 16-bit signed weights (they wrap) and the same halving rule.
class LzModel {
public:
    LzModel();
    // Appends the code of `symbol` (root to leaf) to `bits`, then updates the tree.
    void Encode(int symbol, std::vector<bool>& bits);
    // One step down from `node`; a result of 629 or more is the leaf of symbol result - 629.
    int Child(int node, bool right) const { return right ? right_[node] : left_[node]; }
    // The tree's adaptation after `symbol` was coded.
    void Update(int symbol);
    int16_t RootWeight() const { return weight_[1]; }
    int16_t Weight(int node) const { return weight_[node]; }

private:
    void Propagate(int node, int sibling);
    int OtherChild(int parent, int child) const;

    static constexpr int kNodeCount = 2 * kLzSymbolCount; // nodes 1..1257
    int16_t left_[kLzSymbolCount] = {};
    int16_t right_[kLzSymbolCount] = {};
    int16_t parent_[kNodeCount] = {};
    int16_t weight_[kNodeCount] = {};
};

// Packs bits from bit 7 down to bit 0 of each byte, as the decoder reads them.
class BitWriter {
public:
    void Put(bool bit);
    void PutBits(const std::vector<bool>& bits);
    // Pads the current byte with zero bits.
    void Flush();
    void PutByte(uint8_t value); // at a byte boundary
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0; // bits used in the last byte; 0 when at a byte boundary
};

struct LzMemberOptions {
    bool longSizeWord = false; // two size words even when the size fits in one
    bool overrideSize = false; // announce `announcedSize` instead of the true size
    uint32_t announcedSize = 0;
};

// A stream of members. Members come out one block each (a page's "mtdc" data);
// the end code goes into the last block when the stream is finished.
class LzCompressor {
public:
    LzCompressor();

    // Appends a member that decodes to `data`, found with the match finder. Its
    // first bytes are its own, so no copy of an earlier hand-made member may still
    // be pending when it starts.
    void AddMember(std::span<const uint8_t> data, const LzMemberOptions& options = {});
    // Appends a member made of exactly these symbols; the announced size is the
    // number of bytes they decode to unless the options override it. Returns false
    // when a copy's length or distance cannot be coded.
    bool AddMemberSymbols(std::span<const LzSymbol> symbols, const LzMemberOptions& options = {});

    // Ends the stream (with the end code unless `withEndCode` is false) and
    // returns one block per member.
    // `strayLiteral` puts a literal where a left-out end code would stand: the
    // reader takes input that runs out as the end, so only a wrong symbol
    // reliably shows a stream without its end code.
    std::vector<std::vector<uint8_t>> FinishMembers(bool withEndCode = true, bool strayLiteral = false);
    // The same as one block.
    std::vector<uint8_t> Finish(bool withEndCode = true);

    // Bytes the stream decodes to so far (every member's output, in order).
    const std::vector<uint8_t>& History() const { return history_; }

    // A single-member stream holding `data`, with the end code.
    static std::vector<uint8_t> Compress(std::span<const uint8_t> data, const LzMemberOptions& options = {});

private:
    struct Token {
        int symbol;
        uint32_t extra;
        int extraBits;
    };
    void StartMember(uint32_t announcedSize, bool longSizeWord);
    void EmitSymbol(int symbol, uint32_t extra, int extraBits);
    bool EmitCopy(int length, int distance);
    void FindMatches(std::span<const uint8_t> data);
    int LongestMatch(size_t position, size_t end, int& bestDistance) const;
    void Insert(size_t position);

    LzModel model_;
    BitWriter writer_;
    std::vector<std::vector<uint8_t>> members_;
    std::vector<uint8_t> history_;
    std::vector<bool> scratch_;
    bool memberOpen_ = false;
    // Hash chains over the history: the most recent position of each 3-byte key
    // and, per position, the previous one with the same key.
    std::vector<int32_t> head_;
    std::vector<int32_t> previous_;
    size_t inserted_ = 0;
};

} // namespace mtdwriter
