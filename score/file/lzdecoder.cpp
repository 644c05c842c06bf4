// Decoder of the score file's LZ77 and adaptive Huffman compression.
#include "score/file/lzdecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace score {

namespace {

constexpr int kRoot = 1;
constexpr int kFirstLeaf = kLzSymbolCount; // leaf of symbol s is node s + 629
constexpr int kLengthsPerClass = 62;
constexpr int kMinCopyLength = 3;
constexpr int kExtraBits[6] = {4, 6, 8, 10, 12, 14};
constexpr int32_t kDistanceBase[6] = {0, 16, 80, 336, 1360, 5456};
// Bounded windows over a memory source that the bit reader looks through.
constexpr int kMaxBoundedLayers = 4;
// Marks a grandchild entry whose first step already ends at a leaf.
constexpr int kLeafAfterOneBit = 0x4000;

// Bytes with their bits in reverse order.
constexpr auto kReversedBytes = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((i >> bit) & 1) << (7 - bit);
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(reversed);
    }
    return table;
}();

// Copies `count` bytes between places that do not overlap.
inline void CopyApart(uint8_t* target, const uint8_t* source, int32_t count)
{
    if (count >= 8) {
        for (int32_t done = 0; done + 8 < count; done += 8)
            std::memcpy(target + done, source + done, 8);
        std::memcpy(target + count - 8, source + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(target, source, 4);
        std::memcpy(target + count - 4, source + count - 4, 4);
    } else {
        for (int32_t i = 0; i < count; ++i)
            target[i] = source[i];
    }
}

// A copy inside the window: byte after byte when the target lies just
// before the source, as the format defines it.
inline void CopyInWindow(uint8_t* target, const uint8_t* source, int32_t count)
{
    if (source + count <= target || target + count <= source) {
        CopyApart(target, source, count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        target[i] = source[i];
}

} // namespace

// The compressed bits, 64 at a time. When the source is memory (directly or
// behind bounded windows) the bytes are read in place; whatever was loaded
// but not used is given back when the call returns, so the source always
// stands exactly after the last byte the bit reader started, as it would
// with one callback per byte.
struct CLzDecoder::BitInput {
    uint64_t bits = 0; // the next bit is the top one
    int count = 0;     // bits held
    bool direct = false;
    const uint8_t* start = nullptr;
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    MemorySource* memory = nullptr;
    BoundedSource* layers[kMaxBoundedLayers] = {};
    int layerCount = 0;
};

CLzDecoder::CLzDecoder()
{
    // Node i has children 2i and 2i + 1, so symbols 0..394 start at depth 9
    // and 395..628 at depth 10.
    child_[0] = child_[1] = 0;
    for (int i = 1; i < kLzSymbolCount; ++i) {
        child_[2 * i] = static_cast<int16_t>(2 * i);
        child_[2 * i + 1] = static_cast<int16_t>(2 * i + 1);
    }
    for (int i = 1; i < kLzSymbolCount; ++i)
        for (int side = 0; side < 2; ++side)
            SetQuads(i, side);
    parent_[0] = parent_[kRoot] = 0;
    weight_[0] = weight_[kRoot] = 0;
    for (int i = 2; i <= kLzNodeCount; ++i) {
        parent_[i] = static_cast<int16_t>(i / 2);
        weight_[i] = 1;
    }
}

CLzDecoder::~CLzDecoder() = default;

std::unique_ptr<CLzDecoder> CLzDecoder::Create(ReadCallback read, void* context, bool singleMember,
                                                uint8_t** progress)
{
    std::unique_ptr<CLzDecoder> decoder(new (std::nothrow) CLzDecoder());
    if (!decoder)
        return nullptr;
    decoder->progress_ = progress;
    if (decoder->Restart(read, context, singleMember) != 0)
        return nullptr;
    return decoder;
}

int CLzDecoder::Restart(ReadCallback read, void* context, bool singleMember)
{
    if (read) {
        read_ = read;
        context_ = context;
    }
    memberSize_ = 0;
    if (!read_) {
        done_ = true;
    } else if (!done_) {
        uint8_t word[2];
        if (read_(word, 2, context_) < 2) {
            done_ = true;
        } else {
            uint32_t first = static_cast<uint32_t>(word[0]) << 8 | word[1];
            if (!(first & 0x8000)) {
                memberSize_ = first;
            } else if (read_(word, 2, context_) < 2) {
                memberSize_ = first & 0x7FFF;
                done_ = true;
            } else {
                uint32_t second = static_cast<uint32_t>(word[0]) << 8 | word[1];
                memberSize_ = second * 32768 + (first & 0x7FFF);
            }
        }
    }
    if (!window_) {
        // A lone member never needs more history than its own size.
        int32_t size = kLzWindowSize;
        if (singleMember && memberSize_ < static_cast<uint32_t>(kLzWindowSize))
            size = memberSize_ > 0 ? static_cast<int32_t>(memberSize_) : 1;
        window_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!window_)
            return -1;
        windowSize_ = size;
        writePosition_ = 0;
    }
    bitsLeft_ = 0;
    if (progress_)
        *progress_ = nullptr;
    return 0;
}

void CLzDecoder::SetSource(ReadCallback read, void* context)
{
    read_ = read;
    context_ = context;
}

void CLzDecoder::OpenInput(BitInput& input) const
{
    input.count = bitsLeft_;
    input.bits = input.count > 0 ? (static_cast<uint64_t>(currentByte_) << 56) & (~uint64_t{0} << (64 - input.count)) : 0;
    ReadCallback read = read_;
    void* context = context_;
    size_t limit = SIZE_MAX;
    while (read == ReadFromBoundedSource && context && input.layerCount < kMaxBoundedLayers) {
        auto* layer = static_cast<BoundedSource*>(context);
        input.layers[input.layerCount++] = layer;
        limit = std::min<size_t>(limit, layer->remaining);
        read = layer->read;
        context = layer->context;
    }
    if (read == ReadFromMemorySource && context) {
        input.memory = static_cast<MemorySource*>(context);
        input.direct = true;
        input.start = input.next = input.memory->next;
        input.end = input.next + (input.memory->next ? std::min(limit, input.memory->remaining) : 0);
    }
}

void CLzDecoder::CloseInput(BitInput& input)
{
    // Whole bytes loaded ahead go back to the source.
    int unused = input.count / 8;
    input.next -= unused;
    input.count -= unused * 8;
    if (input.count == 0)
        input.bits = 0;
    bitsLeft_ = input.count;
    currentByte_ = static_cast<uint8_t>(input.bits >> 56);
    if (!input.direct)
        return;
    auto used = static_cast<size_t>(input.next - input.start);
    input.memory->next += used;
    input.memory->remaining -= used;
    for (int i = 0; i < input.layerCount; ++i)
        input.layers[i]->remaining -= static_cast<uint32_t>(used);
    input.start = input.next;
}

// Called when no bits are held; false at the end of the input.
inline bool CLzDecoder::Fill(BitInput& input)
{
    if (input.direct) {
        if (input.end - input.next >= 8) {
            uint64_t word;
            std::memcpy(&word, input.next, sizeof word);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            input.bits = word;
            input.next += 8;
            input.count = 64;
            return true;
        }
        input.bits = 0;
        while (input.count <= 56 && input.next != input.end) {
            input.bits |= static_cast<uint64_t>(*input.next++) << (56 - input.count);
            input.count += 8;
        }
        return input.count > 0;
    }
    uint8_t byte = 0;
    if (!read_ || read_(&byte, 1, context_) < 1)
        return false;
    input.bits = static_cast<uint64_t>(byte) << 56;
    input.count = 8;
    return true;
}

// Sets the two grandchild entries reached through child `side` of `node`.
inline void CLzDecoder::SetQuads(int node, int side)
{
    int child = child_[2 * node + side];
    int16_t* quad = &quad_[4 * node + 2 * side];
    if (child >= kFirstLeaf) {
        quad[0] = quad[1] = static_cast<int16_t>(child | kLeafAfterOneBit);
    } else {
        quad[0] = child_[2 * child];
        quad[1] = child_[2 * child + 1];
    }
}

// Child `side` of `node` becomes `child`, with the grandchild entries of the
// node and of its parent kept in step.
inline void CLzDecoder::SetChild(int node, int side, int child)
{
    child_[2 * node + side] = static_cast<int16_t>(child);
    SetQuads(node, side);
    int parent = parent_[node];
    if (parent != 0) {
        int nodeSide = child_[2 * parent] == node ? 0 : 1;
        quad_[4 * parent + 2 * nodeSide + side] = static_cast<int16_t>(child);
    }
}

// Walks from the root to a leaf, two levels a step where two bits are held,
// keeping the path for the tree update.
inline int CLzDecoder::DecodeSymbol(BitInput& input)
{
    uint64_t bits = input.bits;
    int count = input.count;
    int node = kRoot;
    int depth = 0;
    path_[0] = static_cast<int16_t>(kRoot);
    do {
        if (count >= 2) {
            int first = static_cast<int>(bits >> 63);
            int second = static_cast<int>(bits >> 62) & 1;
            int next = quad_[4 * node + 2 * first + second];
            int middle = child_[2 * node + first];
            sibling_[depth + 1] = child_[2 * node + 1 - first];
            turn_[depth + 1] = static_cast<uint8_t>(first);
            path_[depth + 1] = static_cast<int16_t>(middle);
            if (next & kLeafAfterOneBit) {
                bits <<= 1;
                --count;
                ++depth;
                node = middle;
                break;
            }
            sibling_[depth + 2] = child_[2 * middle + 1 - second];
            turn_[depth + 2] = static_cast<uint8_t>(second);
            path_[depth + 2] = static_cast<int16_t>(next);
            bits <<= 2;
            count -= 2;
            depth += 2;
            node = next;
            continue;
        }
        if (count == 0) {
            input.count = 0;
            if (!Fill(input))
                return kLzEndCode;
            bits = input.bits;
            count = input.count;
            continue;
        }
        int bit = static_cast<int>(bits >> 63);
        bits <<= 1;
        --count;
        int first = 2 * node;
        ++depth;
        sibling_[depth] = child_[first + 1 - bit];
        turn_[depth] = static_cast<uint8_t>(bit);
        node = child_[first + bit];
        path_[depth] = static_cast<int16_t>(node);
    } while (node < kFirstLeaf);
    input.bits = bits;
    input.count = count;
    UpdateTree(depth);
    return node - kFirstLeaf;
}

inline int CLzDecoder::OtherChild(int parent, int child) const
{
    return child_[2 * parent] ^ child_[2 * parent + 1] ^ child;
}

// Sets each weight from `node` up to the root to the sum of its children's.
// False when the root reached the rescale weight and every weight was halved.
inline bool CLzDecoder::Propagate(int node, int sibling)
{
    // Weights are 16-bit and wrap; the encoder relies on the same arithmetic.
    do {
        int parent = parent_[node];
        weight_[parent] = static_cast<int16_t>(weight_[node] + weight_[sibling]);
        node = parent;
        if (node != kRoot)
            sibling = OtherChild(parent_[node], node);
    } while (node != kRoot);
    if (weight_[kRoot] != kLzRescaleWeight)
        return true;
    for (int i = 1; i <= kLzNodeCount; ++i)
        weight_[i] = static_cast<int16_t>(weight_[i] >> 1);
    return false;
}

// The path from the root (path_[0]) to the symbol's leaf (path_[depth]) is
// the one DecodeSymbol walked; sibling_[k] is the other child of path_[k - 1]
// and turn_[k] the side path_[k] hangs on.
[[gnu::always_inline]] inline void CLzDecoder::UpdateTree(int depth)
{
    int leaf = path_[depth];
    weight_[leaf] = static_cast<int16_t>(weight_[leaf] + 1);
    if (depth == 1)
        return;
    // Weights are 16-bit and wrap; the encoder relies on the same arithmetic.
    // While summing, note whether any node of the path now outweighs its
    // parent's sibling: most symbols trade nothing and stop after this pass.
    int16_t sum = weight_[leaf];
    int16_t below = sum;
    bool trade = false;
    for (int k = depth; k >= 1; --k) {
        int16_t other = weight_[sibling_[k]];
        trade |= k < depth && below > other;
        below = sum;
        sum = static_cast<int16_t>(sum + other);
        weight_[path_[k - 1]] = sum;
    }
    bool summed = true;
    if (sum == kLzRescaleWeight) {
        for (int i = 1; i <= kLzNodeCount; ++i)
            weight_[i] = static_cast<int16_t>(weight_[i] >> 1);
        summed = false;
    } else if (!trade) {
        return;
    }
    // Each node of the path, from the leaf up, trades places with its
    // parent's sibling when it has grown heavier. Such a trade below g leaves
    // g the same three weights under it, so while the path holds the sums of
    // its children only p needs a new sum; after a halving the whole path is
    // summed again. The side that leads to a is never traded below it, so the
    // walked turns still find a in p and u in g.
    for (int k = depth; k >= 2; --k) {
        int a = path_[k];
        int p = path_[k - 1];
        int g = path_[k - 2];
        int u = sibling_[k - 1];
        if (weight_[a] <= weight_[u])
            continue;
        SetChild(g, 1 - turn_[k - 1], a);
        SetChild(p, turn_[k], u);
        int c = child_[2 * p + 1 - turn_[k]];
        parent_[u] = static_cast<int16_t>(p);
        parent_[a] = static_cast<int16_t>(g);
        if (summed)
            weight_[p] = static_cast<int16_t>(weight_[u] + weight_[c]);
        else
            summed = Propagate(u, c);
    }
}

int32_t CLzDecoder::Read(uint8_t* buffer, int32_t count)
{
    uint8_t* const end = buffer + std::max(count, 0);
    if (progress_)
        *progress_ = buffer;
    if (buffer == end || done_ || !window_)
        return 0;
    BitInput input;
    OpenInput(input);
    uint8_t* cursor = progress_ ? Decode<true>(input, buffer, end) : Decode<false>(input, buffer, end);
    CloseInput(input);
    return static_cast<int32_t>(cursor - buffer);
}

// The decoding loop; `kProgress` keeps *progress_ at the next output byte.
template <bool kProgress>
uint8_t* CLzDecoder::Decode(BitInput& input, uint8_t* cursor, uint8_t* const end)
{
    uint8_t* const window = window_.get();
    const int32_t windowSize = windowSize_;
    // A window sized to a lone member must never wrap: bytes beyond it are invalid.
    const bool lone = windowSize < kLzWindowSize;
    int32_t writePosition = writePosition_;
    uint64_t produced = produced_;
    int32_t pendingCount = pendingCount_;
    int32_t pendingSource = pendingSource_;
    while (cursor < end) {
        if (lone && produced >= static_cast<uint64_t>(windowSize)) {
            done_ = true;
            break;
        }
        if (pendingCount > 0) {
            // A copy never reads its own output (the distance is at least the
            // length), so a run without a wrap moves as one block.
            int32_t n = std::min<int32_t>(pendingCount, static_cast<int32_t>(end - cursor));
            n = std::min(n, windowSize - pendingSource);
            n = std::min(n, windowSize - writePosition);
            if (lone)
                n = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(n), windowSize - produced));
            CopyInWindow(window + writePosition, window + pendingSource, n);
            CopyApart(cursor, window + writePosition, n);
            cursor += n;
            produced += static_cast<uint64_t>(n);
            pendingCount -= n;
            pendingSource += n;
            if (pendingSource == windowSize)
                pendingSource = 0;
            writePosition += n;
            if (writePosition == windowSize)
                writePosition = 0;
            if constexpr (kProgress)
                *progress_ = cursor;
            continue;
        }
        int symbol = DecodeSymbol(input);
        if (symbol < kLzEndCode) {
            *cursor++ = static_cast<uint8_t>(symbol);
            window[writePosition] = static_cast<uint8_t>(symbol);
            if (++writePosition == windowSize)
                writePosition = 0;
            ++produced;
            if constexpr (kProgress)
                *progress_ = cursor;
            continue;
        }
        if (symbol == kLzEndCode) {
            done_ = true;
            break;
        }
        int copyClass = (symbol - kLzFirstCopySymbol) / kLengthsPerClass;
        int32_t length = (symbol - kLzFirstCopySymbol) % kLengthsPerClass + kMinCopyLength;
        const int extraBits = kExtraBits[copyClass];
        int32_t extra = 0;
        if (input.count >= extraBits) {
            // The first bit read is the lowest.
            uint32_t high = kReversedBytes[input.bits >> 56];
            uint32_t low = kReversedBytes[(input.bits >> 48) & 0xFF];
            extra = static_cast<int32_t>((high | low << 8) & ((1u << extraBits) - 1));
            input.bits <<= extraBits;
            input.count -= extraBits;
        } else {
            for (int i = 0; i < extraBits; ++i) {
                if (input.count == 0 && !Fill(input)) {
                    done_ = true;
                    break;
                }
                extra |= static_cast<int32_t>(input.bits >> 63) << i;
                input.bits <<= 1;
                --input.count;
            }
            if (done_)
                break;
        }
        int32_t distance = length + kDistanceBase[copyClass] + extra;
        // A copy from before the first byte produced is invalid input.
        if (static_cast<uint64_t>(distance) > produced) {
            done_ = true;
            break;
        }
        int32_t source = writePosition - distance;
        if (source < 0)
            source += windowSize;
        // Most copies wrap nowhere and fit the output: they move at once.
        if (length <= end - cursor && source + length <= windowSize && writePosition + length <= windowSize &&
            (!lone || produced + static_cast<uint64_t>(length) <= static_cast<uint64_t>(windowSize))) {
            // Through the output first: when the target lies just before the
            // source this reads every source byte before it is overwritten,
            // as a byte-by-byte copy does.
            CopyApart(cursor, window + source, length);
            CopyApart(window + writePosition, cursor, length);
            cursor += length;
            produced += static_cast<uint64_t>(length);
            writePosition += length;
            if (writePosition == windowSize)
                writePosition = 0;
            if constexpr (kProgress)
                *progress_ = cursor;
            continue;
        }
        pendingCount = length;
        pendingSource = source;
    }
    writePosition_ = writePosition;
    produced_ = produced;
    pendingCount_ = pendingCount;
    pendingSource_ = pendingSource;
    return cursor;
}

bool CLzDecoder::Finish()
{
    if (!window_)
        return true;
    bool sawEnd = true;
    if (!done_) {
        BitInput input;
        OpenInput(input);
        sawEnd = DecodeSymbol(input) == kLzEndCode;
        CloseInput(input);
    }
    done_ = true;
    window_.reset();
    windowSize_ = 0;
    return sawEnd;
}

int32_t LzDecoderRead(void* buffer, int32_t count, void* context)
{
    return static_cast<CLzDecoder*>(context)->Read(static_cast<uint8_t*>(buffer), count);
}

bool FreeLzDecoder(std::unique_ptr<CLzDecoder>* decoder)
{
    if (!decoder || !*decoder)
        return true;
    bool sawEnd = (*decoder)->Finish();
    decoder->reset();
    return sawEnd;
}

} // namespace score
