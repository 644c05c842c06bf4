// Decoder of the score file's compression: LZ77 copies in a ring window with
// literals, copies and an end code coded by one adaptive Huffman tree.
#pragma once

#include "score/file/chunkio.h"

#include <cstdint>
#include <memory>

namespace score {

// Size of the ring window and the largest copy distance.
inline constexpr int32_t kLzWindowSize = 21903;
inline constexpr int kLzSymbolCount = 629;
inline constexpr int kLzEndCode = 256;
inline constexpr int kLzFirstCopySymbol = 257;
inline constexpr int kLzNodeCount = 1257;
// Weights are halved when the root reaches exactly this weight.
inline constexpr int16_t kLzRescaleWeight = 2000;
// Largest decompressed size of one member that a reader accepts; far above
// any real page or score, so anything bigger is damage.
inline constexpr uint32_t kMaxDecompressedSize = 64u * 1024 * 1024;

class CLzDecoder {
public:
    // A decoder with the initial tree that has started its first member.
    // Returns nullptr when memory runs out. `progress`, when given, always
    // holds the address of the next output byte while LzDecoderRead runs.
    static std::unique_ptr<CLzDecoder> Create(ReadCallback read, void* context, bool singleMember,
                                              uint8_t** progress = nullptr);

    CLzDecoder(const CLzDecoder&) = delete;
    CLzDecoder& operator=(const CLzDecoder&) = delete;
    ~CLzDecoder();

    // Starts the next member; a null `read` keeps the current source.
    // Returns 0, or -1 when the window cannot be allocated.
    int Restart(ReadCallback read, void* context, bool singleMember);

    // Replaces the compressed source without starting a member (the bit
    // reader carries on), so the end code can be read from a saved tail.
    void SetSource(ReadCallback read, void* context);

    // Decompressed size U of the current member.
    uint32_t DecompressedSize() const { return memberSize_; }

    // True once no more bytes will be produced (end code, end of input or invalid input).
    bool IsDone() const { return done_; }

    // True when the stream's end code was seen (or the decoder was already
    // done); frees the window.
    bool Finish();

    // Delivers up to `count` decompressed bytes; fewer once the decoder is done.
    int32_t Read(uint8_t* buffer, int32_t count);

private:
    struct BitInput;

    CLzDecoder();
    void OpenInput(BitInput& input) const;
    void CloseInput(BitInput& input);
    bool Fill(BitInput& input);
    void SetQuads(int node, int side);
    void SetChild(int node, int side, int child);
    template <bool kProgress>
    uint8_t* Decode(BitInput& input, uint8_t* cursor, uint8_t* end);
    int DecodeSymbol(BitInput& input);
    void UpdateTree(int depth);
    bool Propagate(int node, int sibling);
    int OtherChild(int parent, int child) const;

    ReadCallback read_ = nullptr;
    void* context_ = nullptr;
    uint8_t** progress_ = nullptr;
    std::unique_ptr<uint8_t[]> window_;
    int32_t windowSize_ = 0; // bytes allocated
    int32_t writePosition_ = 0;
    uint64_t produced_ = 0; // bytes produced over all members
    int32_t pendingCount_ = 0;
    int32_t pendingSource_ = 0;
    uint32_t memberSize_ = 0;
    int bitsLeft_ = 0;
    uint8_t currentByte_ = 0;
    bool done_ = false;
    // Nodes 1..1257; node 1 is the root, leaves are 629..1257. The children
    // of node n are child_[2n] (bit 0) and child_[2n + 1] (bit 1).
    int16_t child_[2 * kLzSymbolCount];
    // quad_[4n + 2a + b] is child b of child a of node n (a leaf reached
    // after the first bit is marked), so one lookup reads two levels.
    int16_t quad_[4 * kLzSymbolCount];
    int16_t parent_[kLzNodeCount + 1];
    int16_t weight_[kLzNodeCount + 1];
    // The last walk from the root to a leaf, for the tree update.
    int16_t path_[kLzSymbolCount + 1];
    int16_t sibling_[kLzSymbolCount + 1];
    uint8_t turn_[kLzSymbolCount + 1];
};

// ReadCallback over a decoder: `context` is a CLzDecoder*.
int32_t LzDecoderRead(void* buffer, int32_t count, void* context);

// Finishes and frees the decoder and clears the pointer. True when there was
// no decoder or its end code was seen.
bool FreeLzDecoder(std::unique_ptr<CLzDecoder>* decoder);

} // namespace score
