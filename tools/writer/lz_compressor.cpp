// Compressor for page and score-data streams.
#include "tools/writer/lz_compressor.h"

#include <algorithm>

namespace mtdwriter {

namespace {

// Nodes are numbered from 1 like a heap, so node i starts with children 2i and 2i + 1, and index 0
// of each array is never used as a node.
constexpr int kRoot = 1;
// Internal nodes are 1..628 and leaves are 629..1257, so any index at or above this constant is a
// leaf.
constexpr int kFirstLeaf = kLzSymbolCount; // leaf of symbol s is s + 629
constexpr int kLastNode = 2 * kLzSymbolCount - 1; // 1257
// Propagate halves every weight when the root weight equals this value exactly.
constexpr int16_t kHalvingWeight = 2000;
// This is the largest codable offset (distance minus length): the last class base 5456 plus 2^14 −
// 1, which gives 21839.
constexpr int kMaxDistanceOffset = kLzDistanceBase[kLzClassCount - 1] + (1 << kLzExtraBits[kLzClassCount - 1]) - 1;
constexpr int kHashBits = 15;
// This bounds how many hash-chain candidates LongestMatch tries for one position.
constexpr int kMaxChain = 96;

// The decoder keeps 16-bit signed weights, so every stored weight and index goes through this
// truncation to stay in step with it.
int16_t Wrap16(int value)
{
    return static_cast<int16_t>(value);
}

// It reads bytes position..position+2, so callers only pass positions with two more bytes after
// them. It is a multiplicative hash that keeps the top 15 bits as an index into head_.
uint32_t HashAt(const std::vector<uint8_t>& bytes, size_t position)
{
    uint32_t key = (uint32_t{bytes[position]} << 16) | (uint32_t{bytes[position + 1]} << 8) | bytes[position + 2];
    return (key * 2654435761u) >> (32 - kHashBits);
}

} // namespace

// ----------------------------------------------------------------------------
// LzModel

LzModel::LzModel()
{
    // With 629 symbols, internal nodes 1..628 get children 2i and 2i + 1, and that uses up exactly
    // nodes 2..1257 (2·628 + 1 = 1257).
    for (int i = 1; i < kLzSymbolCount; ++i) {
        left_[i] = Wrap16(2 * i);
        right_[i] = Wrap16(2 * i + 1);
    }
    // Every node except the root starts at weight 1 and the root starts at 0. Internal weights are
    // rewritten as child sums only along the paths that Propagate visits.
    for (int i = 2; i <= kLastNode; ++i) {
        parent_[i] = Wrap16(i / 2);
        weight_[i] = 1;
    }
    weight_[kRoot] = 0;
}

int LzModel::OtherChild(int parent, int child) const
{
    // Any `child` that is not the left child gets the left child back.
    return left_[parent] == child ? right_[parent] : left_[parent];
}

// It walks from the leaf up to the root and records 1 where the node is its parent's right child.
// It then reverses only the appended part so the code reads root to leaf. For example, symbol 0 is
// leaf 629, which is the right child (2·314 + 1) of node 314, so its last bit is 1. The tree is
// updated after coding, as the decoder does after decoding.
void LzModel::Encode(int symbol, std::vector<bool>& bits)
{
    size_t start = bits.size();
    for (int node = symbol + kFirstLeaf; node != kRoot;) {
        int parent = parent_[node];
        bits.push_back(right_[parent] == node);
        node = parent;
    }
    std::reverse(bits.begin() + static_cast<std::ptrdiff_t>(start), bits.end());
    Update(symbol);
}

// It recomputes each parent as the sum of its two children, from `node` up to the root. After the
// first step the sibling is found through the new node's parent.
void LzModel::Propagate(int node, int sibling)
{
    do {
        int parent = parent_[node];
        weight_[parent] = Wrap16(weight_[node] + weight_[sibling]);
        node = parent;
        if (node != kRoot)
            sibling = OtherChild(parent_[node], node);
    } while (node != kRoot);
    if (weight_[kRoot] == kHalvingWeight) {
        // This is an arithmetic shift on signed 16-bit values, so odd weights round down.
        for (int i = 1; i <= kLastNode; ++i)
            weight_[i] = Wrap16(weight_[i] >> 1);
    }
}

// The leaf's weight rises by one. While the current node a outweighs its uncle u (its parent's
// sibling), a and u swap places. The walk then climbs one level and stops once the parent reaches
// the root.
void LzModel::Update(int symbol)
{
    int a = symbol + kFirstLeaf;
    weight_[a] = Wrap16(weight_[a] + 1);
    // A leaf directly under the root has no uncle, so there is nothing to swap or propagate.
    if (parent_[a] == kRoot)
        return;
    int p = parent_[a];
    Propagate(a, OtherChild(p, a));
    do {
        int g = parent_[p];
        int u = OtherChild(g, p);
        // The comparison is strict, so on equal weights the tree keeps its shape.
        if (weight_[a] > weight_[u]) {
            if (left_[g] == u)
                left_[g] = Wrap16(a);
            else
                right_[g] = Wrap16(a);
            if (left_[p] == a)
                left_[p] = Wrap16(u);
            else
                right_[p] = Wrap16(u);
            // After the swap, c is u's new sibling under p (a's former sibling). Propagating from
            // u rebuilds p's weight and every weight above it.
            int c = OtherChild(p, u);
            parent_[u] = Wrap16(p);
            parent_[a] = Wrap16(g);
            Propagate(u, c);
        }
        a = p;
        p = g;
    } while (p != kRoot);
}

// ----------------------------------------------------------------------------
// BitWriter

void BitWriter::Put(bool bit)
{
    // A new byte is pushed as zero, so only the 1 bits need setting and any padding is already
    // zero.
    if (used_ == 0)
        bytes_.push_back(0);
    if (bit)
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> used_));
    // After the eighth bit used_ wraps to 0, so the next Put starts a new byte.
    used_ = (used_ + 1) & 7;
}

void BitWriter::PutBits(const std::vector<bool>& bits)
{
    for (bool bit : bits)
        Put(bit);
}

void BitWriter::Flush()
{
    // The unused low bits are already zero, so resetting the counter is enough. At a byte boundary
    // this does nothing, so repeated calls add no bytes.
    used_ = 0;
}

void BitWriter::PutByte(uint8_t value)
{
    // The flush moves any partial byte to the boundary, so `value` lands whole in its own byte.
    Flush();
    bytes_.push_back(value);
}

// ----------------------------------------------------------------------------
// LzCompressor

LzCompressor::LzCompressor() : head_(size_t{1} << kHashBits, -1) { }

// This closes the previous member's bytes (if any) and starts a fresh BitWriter. The model and
// history are not reset, so later members keep coding against the shared tree and window. The size
// header is written byte-aligned before any symbol.
void LzCompressor::StartMember(uint32_t announcedSize, bool longSizeWord)
{
    writer_.Flush();
    if (memberOpen_) {
        members_.push_back(std::move(writer_.Bytes()));
        writer_ = BitWriter();
    }
    memberOpen_ = true;
    // The short form is one big-endian 16-bit word.
    if (announcedSize < 0x8000 && !longSizeWord) {
        writer_.PutByte(static_cast<uint8_t>(announcedSize >> 8));
        writer_.PutByte(static_cast<uint8_t>(announcedSize));
    } else {
        // The long form sets bit 15 of the first word, which carries bits 0..14, and the second
        // word carries bits 15..30. For example, 40000 gives 0x9C40 then 0x0001, that is the bytes
        // 9C 40 00 01.
        uint32_t first = 0x8000 | (announcedSize & 0x7FFF);
        uint32_t second = (announcedSize >> 15) & 0xFFFF;
        writer_.PutByte(static_cast<uint8_t>(first >> 8));
        writer_.PutByte(static_cast<uint8_t>(first));
        writer_.PutByte(static_cast<uint8_t>(second >> 8));
        writer_.PutByte(static_cast<uint8_t>(second));
    }
}

void LzCompressor::EmitSymbol(int symbol, uint32_t extra, int extraBits)
{
    // scratch_ is reused for each symbol, so it is cleared first because Encode only appends.
    scratch_.clear();
    model_.Encode(symbol, scratch_);
    writer_.PutBits(scratch_);
    // Extra bits go least significant first.
    for (int i = 0; i < extraBits; ++i)
        writer_.Put(((extra >> i) & 1) != 0);
}

// A copy is coded as one symbol for its length and distance class, followed by the offset within
// that class as extra bits. It returns false without writing anything when the pair cannot be
// coded.
bool LzCompressor::EmitCopy(int length, int distance)
{
    if (length < kLzMinCopy || length > kLzMaxCopy)
        return false;
    int offset = distance - length;
    if (offset < 0 || offset > kMaxDistanceOffset)
        return false;
    // This scans from the top class down and picks the largest class whose base does not exceed
    // the offset.
    int copyClass = kLzClassCount - 1;
    while (offset < kLzDistanceBase[copyClass])
        --copyClass;
    // Copy symbols follow the end code, 62 per class. For example, length 5 and distance 105 give
    // offset 100, class 2 (base 80) and symbol 257 + 124 + 2 = 383, with extra value 20 in 8 bits.
    // The largest symbol is 257 + 310 + 61 = 628.
    int symbol = kLzEndCode + 1 + copyClass * (kLzMaxCopy - kLzMinCopy + 1) + (length - kLzMinCopy);
    EmitSymbol(symbol, static_cast<uint32_t>(offset - kLzDistanceBase[copyClass]), kLzExtraBits[copyClass]);
    return true;
}

// It pushes `position` onto the front of its hash chain. Positions are inserted in increasing
// order, so each chain runs from newest to oldest.
void LzCompressor::Insert(size_t position)
{
    uint32_t hash = HashAt(history_, position);
    // previous_ grows on demand, and any gap is filled with -1, meaning no earlier position.
    if (previous_.size() <= position)
        previous_.resize(position + 1, -1);
    previous_[position] = head_[hash];
    head_[hash] = static_cast<int32_t>(position);
}

// It returns 0 and leaves bestDistance untouched when no codable match exists. A hash collision
// only yields a short or zero length, so it needs no separate check.
int LzCompressor::LongestMatch(size_t position, size_t end, int& bestDistance) const
{
    int bestLength = 0;
    if (position + kLzMinCopy > end)
        return 0;
    int32_t candidate = head_[HashAt(history_, position)];
    for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        size_t distance = position - static_cast<size_t>(candidate);
        if (distance > static_cast<size_t>(kLzWindowSize))
            break;
        // The copy never overlaps the bytes it produces: its distance is at least its length.
        size_t limit = std::min<size_t>({static_cast<size_t>(kLzMaxCopy), distance, end - position});
        size_t length = 0;
        while (length < limit && history_[static_cast<size_t>(candidate) + length] == history_[position + length])
            ++length;
        bool codable
            = length >= static_cast<size_t>(kLzMinCopy) && distance - length <= static_cast<size_t>(kMaxDistanceOffset);
        // Only a strictly longer match replaces the best, so among equal lengths the nearest
        // candidate wins.
        if (codable && static_cast<int>(length) > bestLength) {
            bestLength = static_cast<int>(length);
            bestDistance = static_cast<int>(distance);
            if (length == static_cast<size_t>(kLzMaxCopy))
                break;
        }
        candidate = previous_[static_cast<size_t>(candidate)];
    }
    return bestLength;
}

void LzCompressor::FindMatches(std::span<const uint8_t> data)
{
    // New data is appended to the shared history, so matches can reach back into earlier members.
    size_t start = history_.size();
    history_.insert(history_.end(), data.begin(), data.end());
    size_t end = history_.size();
    // This inserts every position before `position` that has three bytes available. The last two
    // bytes of the data wait until more history arrives.
    auto insertUpTo = [&](size_t position) {
        while (inserted_ < position && inserted_ + 2 < end)
            Insert(inserted_++);
    };
    size_t position = start;
    while (position < end) {
        insertUpTo(position);
        int distance = 0;
        int length = LongestMatch(position, end, distance);
        // The lazy check is skipped when the match is already the maximum or there is no next
        // byte. Looking ahead first inserts `position` so that it can be a candidate.
        if (length >= kLzMinCopy && length < kLzMaxCopy && position + 1 < end) {
            // Lazy step: a longer match one byte later wins over this one.
            insertUpTo(position + 1);
            int nextDistance = 0;
            int nextLength = LongestMatch(position + 1, end, nextDistance);
            // If the next match is longer, for example 6 against 4, only a literal is emitted. The
            // next pass searches again at position + 1 and may defer once more.
            if (nextLength > length) {
                EmitSymbol(history_[position], 0, 0);
                ++position;
                continue;
            }
        }
        if (length >= kLzMinCopy) {
            // LongestMatch only returns lengths of 3 to 64 whose offset is in range and never
            // negative, so this call always succeeds.
            EmitCopy(length, distance);
            position += static_cast<size_t>(length);
        } else {
            EmitSymbol(history_[position], 0, 0);
            ++position;
        }
    }
    insertUpTo(end);
}

void LzCompressor::AddMember(std::span<const uint8_t> data, const LzMemberOptions& options)
{
    // No end code is written here; FinishMembers adds it after the last member.
    StartMember(
        options.overrideSize ? options.announcedSize : static_cast<uint32_t>(data.size()), options.longSizeWord);
    FindMatches(data);
}

bool LzCompressor::AddMemberSymbols(std::span<const LzSymbol> symbols, const LzMemberOptions& options)
{
    // The first pass counts decoded bytes: 1 per literal and `length` per copy. End and raw
    // symbols count nothing.
    uint32_t size = 0;
    for (const LzSymbol& symbol : symbols) {
        if (symbol.kind == LzSymbol::Kind::kLiteral)
            ++size;
        if (symbol.kind == LzSymbol::Kind::kCopy)
            size += static_cast<uint32_t>(symbol.length);
    }
    StartMember(options.overrideSize ? options.announcedSize : size, options.longSizeWord);
    bool ok = true;
    // A failed raw or copy symbol sets ok but only leaves the switch, so the remaining symbols are
    // still emitted.
    for (const LzSymbol& symbol : symbols) {
        switch (symbol.kind) {
        case LzSymbol::Kind::kLiteral:
            EmitSymbol(symbol.byte, 0, 0);
            history_.push_back(symbol.byte);
            break;
        case LzSymbol::Kind::kEnd: EmitSymbol(kLzEndCode, 0, 0); break;
        case LzSymbol::Kind::kRaw: {
            int extraBits = 0;
            if (symbol.rawSymbol > kLzEndCode) {
                // For a copy symbol the class is (symbol − 257) / 62, so symbol 383 is class 2
                // with 8 extra bits.
                extraBits = kLzExtraBits[(symbol.rawSymbol - kLzEndCode - 1) / (kLzMaxCopy - kLzMinCopy + 1)];
            }
            if (symbol.rawSymbol < 0 || symbol.rawSymbol >= kLzSymbolCount) {
                ok = false;
                break;
            }
            EmitSymbol(symbol.rawSymbol, symbol.rawExtra, extraBits);
            break;
        }
        case LzSymbol::Kind::kCopy: {
            if (!EmitCopy(symbol.length, symbol.distance)) {
                ok = false;
                break;
            }
            // Bytes from before the stream's start (invalid input for the decoder) read as 0 here.
            for (int i = 0; i < symbol.length; ++i) {
                size_t back = static_cast<size_t>(symbol.distance);
                history_.push_back(history_.size() >= back ? history_[history_.size() - back] : 0);
            }
            break;
        }
        }
    }
    // This catches the hash chains up so a later AddMember can match into these bytes.
    while (inserted_ + 2 < history_.size())
        Insert(inserted_++);
    return ok;
}

std::vector<std::vector<uint8_t>> LzCompressor::FinishMembers(bool withEndCode, bool strayLiteral)
{
    // The end code or stray literal goes into the last member's block.
    if (withEndCode)
        EmitSymbol(kLzEndCode, 0, 0);
    else if (strayLiteral)
        EmitSymbol(0, 0, 0);
    writer_.Flush();
    // Even with no StartMember call this yields one block, holding just the end code.
    members_.push_back(std::move(writer_.Bytes()));
    writer_ = BitWriter();
    // With memberOpen_ cleared, the next StartMember does not push the fresh empty writer as a
    // member.
    memberOpen_ = false;
    return std::move(members_);
}

std::vector<uint8_t> LzCompressor::Finish(bool withEndCode)
{
    // The blocks are joined in member order.
    std::vector<uint8_t> all;
    for (const auto& member : FinishMembers(withEndCode))
        all.insert(all.end(), member.begin(), member.end());
    return all;
}

std::vector<uint8_t> LzCompressor::Compress(std::span<const uint8_t> data, const LzMemberOptions& options)
{
    LzCompressor compressor;
    compressor.AddMember(data, options);
    return compressor.Finish();
}

} // namespace mtdwriter
