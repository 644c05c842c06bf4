// Decoder of the score file's LZ77 and adaptive Huffman compression.
#include "score/lzdecoder.h"

#include <new>

namespace {

// Node 0 is unused; parent 0 marks the root.
constexpr int kRoot = 1;
constexpr int kFirstLeaf = kLzSymbolCount; // leaf of symbol s is node s + 629
constexpr int kLengthsPerClass = 62;
constexpr int kMinCopyLength = 3;
constexpr int kExtraBits[6] = {4, 6, 8, 10, 12, 14};
// Each class's base is the previous base plus 2 to the previous class's extra-bit count (16 + 2^6
// = 80), so the distance ranges of the classes follow each other with no gaps.
constexpr int32_t kDistanceBase[6] = {0, 16, 80, 336, 1360, 5456};

} // namespace

CLzDecoder::CLzDecoder()
{
    // Node i has children 2i and 2i + 1, so symbols 0..394 start at depth 9
    // and 395..628 at depth 10.
    left_[0] = right_[0] = 0;
    for (int i = 1; i < kLzSymbolCount; ++i) {
        left_[i] = static_cast<int16_t>(2 * i);
        right_[i] = static_cast<int16_t>(2 * i + 1);
    }
    parent_[0] = parent_[kRoot] = 0;
    weight_[0] = weight_[kRoot] = 0;
    // Every node except the root starts with weight 1, and parent i / 2 mirrors the child layout
    // set up above.
    for (int i = 2; i <= kLzNodeCount; ++i) {
        parent_[i] = static_cast<int16_t>(i / 2);
        weight_[i] = 1;
    }
}

CLzDecoder::~CLzDecoder() = default;

std::unique_ptr<CLzDecoder> CLzDecoder::Create(ReadCallback read, void* context, bool singleMember,
                                                uint8_t** progress)
{
    // Returns null when allocation fails or when Restart cannot allocate its window; progress_ is
    // set first so that Restart can clear it.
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
    // A null `read` keeps the source already set.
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
            // With the top bit clear, the first word alone is the size; otherwise a second word
            // supplies the high part, so 0x8003 followed by 0x0002 gives 2 * 32768 + 3 = 65539.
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
    // The window is allocated only on the first Restart; later restarts keep it and its history.
    if (!window_) {
        // A lone member never needs more history than its own size.
        int32_t size = kLzWindowSize;
        // A lone member of 1000 bytes gets a 1000-byte window, and one of size 0 gets 1 byte.
        if (singleMember && memberSize_ < static_cast<uint32_t>(kLzWindowSize))
            size = memberSize_ > 0 ? static_cast<int32_t>(memberSize_) : 1;
        window_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!window_)
            return -1;
        windowSize_ = size;
        writePosition_ = 0;
    }
    // Leftover bits of the previous byte are dropped, so decoding resumes at a byte boundary.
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

bool CLzDecoder::ReadBit(int* bit)
{
    if (bitsLeft_ == 0) {
        if (!read_ || read_(&currentByte_, 1, context_) < 1)
            return false;
        bitsLeft_ = 8;
    }
    *bit = (currentByte_ >> 7) & 1;
    currentByte_ = static_cast<uint8_t>(currentByte_ << 1);
    --bitsLeft_;
    return true;
}

int CLzDecoder::DecodeSymbol()
{
    int node = kRoot;
    do {
        int bit;
        // A failed read returns kLzEndCode, so truncated input ends the stream as an end code
        // does.
        if (!ReadBit(&bit))
            return kLzEndCode;
        node = bit ? right_[node] : left_[node];
    } while (node < kFirstLeaf);
    int symbol = node - kFirstLeaf;
    // The tree changes after each symbol; the decoder stays in step only while the encoder applies
    // the same update.
    UpdateTree(symbol);
    return symbol;
}

int CLzDecoder::OtherChild(int parent, int child) const
{
    return left_[parent] == child ? right_[parent] : left_[parent];
}

void CLzDecoder::Propagate(int node, int sibling)
{
    // Weights are 16-bit and wrap; the encoder relies on the same arithmetic.
    do {
        int parent = parent_[node];
        // Each parent is recomputed as the sum of its two children, all the way up to the root.
        weight_[parent] = static_cast<int16_t>(weight_[node] + weight_[sibling]);
        node = parent;
        if (node != kRoot)
            sibling = OtherChild(parent_[node], node);
    } while (node != kRoot);
    // Halving every weight once the root reaches kLzRescaleWeight keeps the weights within 16
    // bits.
    if (weight_[kRoot] == kLzRescaleWeight)
        for (int i = 1; i <= kLzNodeCount; ++i)
            weight_[i] = static_cast<int16_t>(weight_[i] >> 1);
}

void CLzDecoder::UpdateTree(int symbol)
{
    int a = symbol + kFirstLeaf;
    weight_[a] = static_cast<int16_t>(weight_[a] + 1);
    // A leaf directly under the root only gains weight; nothing is recomputed or swapped.
    if (parent_[a] == kRoot)
        return;
    int p = parent_[a];
    Propagate(a, OtherChild(p, a));
    do {
        int g = parent_[p];
        int u = OtherChild(g, p);
        // A node heavier than its parent's sibling trades places with it: `a` moves up under g, u
        // moves down under p, and weights are recomputed from u's new place. The walk then
        // continues from p's position.
        if (weight_[a] > weight_[u]) {
            if (left_[g] == u)
                left_[g] = static_cast<int16_t>(a);
            else
                right_[g] = static_cast<int16_t>(a);
            if (left_[p] == a)
                left_[p] = static_cast<int16_t>(u);
            else
                right_[p] = static_cast<int16_t>(u);
            int c = OtherChild(p, u);
            parent_[u] = static_cast<int16_t>(p);
            parent_[a] = static_cast<int16_t>(g);
            Propagate(u, c);
        }
        a = p;
        p = g;
    } while (p != kRoot);
}

// Writes the byte to the output, publishes the cursor through progress_, appends the byte to the
// ring window, and counts it for the distance check in Read.
void CLzDecoder::Deliver(uint8_t** cursor, uint8_t value)
{
    *(*cursor)++ = value;
    if (progress_)
        *progress_ = *cursor;
    window_[writePosition_] = value;
    if (++writePosition_ == windowSize_)
        writePosition_ = 0;
    ++produced_;
}

int32_t CLzDecoder::Read(uint8_t* buffer, int32_t count)
{
    uint8_t* cursor = buffer;
    if (progress_)
        *progress_ = cursor;
    int32_t delivered = 0;
    while (delivered < count && !done_ && window_) {
        // A window sized to a lone member must never wrap: bytes beyond it are invalid.
        if (windowSize_ < kLzWindowSize && produced_ >= static_cast<uint64_t>(windowSize_)) {
            done_ = true;
            break;
        }
        // Copy bytes are served one at a time before any new symbol, so a copy longer than the
        // room left resumes in the next Read.
        if (pendingCount_ > 0) {
            uint8_t value = window_[pendingSource_];
            if (++pendingSource_ == windowSize_)
                pendingSource_ = 0;
            --pendingCount_;
            Deliver(&cursor, value);
            ++delivered;
            continue;
        }
        int symbol = DecodeSymbol();
        if (symbol == kLzEndCode) {
            done_ = true;
        } else if (symbol < kLzEndCode) {
            Deliver(&cursor, static_cast<uint8_t>(symbol));
            ++delivered;
        } else {
            // For symbol kLzFirstCopySymbol + 70: class 70 / 62 = 1 and length 70 % 62 + 3 = 11,
            // followed by 6 extra bits, so distance is 11 + 16 + extra.
            int copyClass = (symbol - kLzFirstCopySymbol) / kLengthsPerClass;
            int32_t length = (symbol - kLzFirstCopySymbol) % kLengthsPerClass + kMinCopyLength;
            int32_t extra = 0;
            for (int i = 0; i < kExtraBits[copyClass]; ++i) {
                int bit;
                if (!ReadBit(&bit)) {
                    done_ = true;
                    break;
                }
                // Extra bits are assembled least significant first, the opposite order to the bits
                // that ReadBit delivers.
                extra |= bit << i;
            }
            if (done_)
                break;
            int32_t distance = length + kDistanceBase[copyClass] + extra;
            // A copy from before the first byte produced is invalid input.
            if (static_cast<uint64_t>(distance) > produced_) {
                done_ = true;
                break;
            }
            int32_t source = writePosition_ - distance;
            // The source wraps around the ring window.
            if (source < 0)
                source += windowSize_;
            pendingCount_ = length;
            pendingSource_ = source;
        }
    }
    return delivered;
}

bool CLzDecoder::Finish()
{
    if (!window_)
        return true;
    // True when the stream already ended or the next symbol is the end code. The window is freed,
    // so later Reads return 0.
    bool sawEnd = true;
    if (!done_)
        sawEnd = DecodeSymbol() == kLzEndCode;
    done_ = true;
    window_.reset();
    windowSize_ = 0;
    return sawEnd;
}

int32_t LzDecoderRead(void* buffer, int32_t count, void* context)
{
    // `context` must point to the CLzDecoder to read from.
    return static_cast<CLzDecoder*>(context)->Read(static_cast<uint8_t*>(buffer), count);
}

bool FreeLzDecoder(std::unique_ptr<CLzDecoder>* decoder)
{
    // A null pointer or an empty decoder counts as a clean end.
    if (!decoder || !*decoder)
        return true;
    bool sawEnd = (*decoder)->Finish();
    decoder->reset();
    return sawEnd;
}
