// Byte sources and the RIFF/RIFX chunk and record readers that every part of
// the score engine reads through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace score {

// (buffer, count, context) -> bytes delivered; fewer than asked when the source ends.
using ReadCallback = int32_t (*)(void* buffer, int32_t count, void* context);

// Byte order of a container; field values of a big-endian one are swapped.
inline constexpr int kLittleEndian = 0; // "RIFF"
inline constexpr int kBigEndian = 1;    // "RIFX"

// A four-character tag as one number: its first character is the lowest byte.
constexpr uint32_t MakeTag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0]))
        | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

inline constexpr uint32_t kTagRiff = MakeTag("RIFF");
inline constexpr uint32_t kTagRifx = MakeTag("RIFX");
inline constexpr uint32_t kTagList = MakeTag("LIST");
inline constexpr uint32_t kTagMtdf = MakeTag("MTDF");

// Largest chunk the reader accepts; anything bigger is a damaged header.
inline constexpr uint32_t kMaxChunkSize = 2097152;

// Results of the chunk header readers.
inline constexpr int kChunkEnd = -1;       // no further chunk, or a bad header
inline constexpr int kChunkShortRead = -2; // the source ended inside a header or a skip

// Reads from a memory block; `context` is the address of a `const uint8_t*`
// that is advanced by `count`. The caller bounds the count.
int32_t ReadFromMemory(void* buffer, int32_t count, void* context);

// A memory block that knows its end: reads stop there.
struct MemorySource {
    const uint8_t* next = nullptr;
    size_t remaining = 0;
};
// `context` is a MemorySource*.
int32_t ReadFromMemorySource(void* buffer, int32_t count, void* context);

// A window of at most `remaining` bytes over another source, so that a
// reader never runs past the end of its chunk.
struct BoundedSource {
    ReadCallback read = nullptr;
    void* context = nullptr;
    uint32_t remaining = 0;
};
// `context` is a BoundedSource*.
int32_t ReadFromBoundedSource(void* buffer, int32_t count, void* context);

// A source that can pass over bytes without reading them (a file), so that a
// reader that wants only a few chunks does not read the others.
struct SeekableSource {
    ReadCallback read = nullptr;
    // Passes over `count` bytes; returns the number left unskipped (0 on success).
    int32_t (*skip)(int32_t count, void* context) = nullptr;
    void* context = nullptr;
};
// `context` is a SeekableSource*.
int32_t ReadFromSeekableSource(void* buffer, int32_t count, void* context);

// Reverses the byte order of every whole 4-byte group in the first
// `byteCount` bytes; a partial last group is left alone.
void SwapLongs(void* buffer, int32_t byteCount);
// Reverses the byte order of every whole 2-byte pair.
void SwapShorts(void* buffer, int32_t byteCount);

uint16_t SwapUint16(uint16_t value);
uint32_t SwapUint32(uint32_t value);

// Reads and discards `count` bytes; returns the number left unskipped (0 on success).
// Memory, bounded windows over it and seekable sources are passed over
// without copying.
int32_t SkipBytes(int32_t count, ReadCallback read, void* context);

// Reads the 12-byte container header. `formType` 0 means "MTDF".
// Returns kLittleEndian, kBigEndian or -1; stores the container size.
int CheckRiffHeader(uint32_t* containerSize, ReadCallback read, void* context, uint32_t formType = 0);

// Reads the next chunk header at *position (a byte count inside the enclosing
// container or chunk, which ends at `limit`), first skipping the filler byte
// after odd-sized data. A "LIST" chunk reports its list type as the tag and
// its size without that type. Returns 0, kChunkEnd (no further chunk or a bad
// header: tag byte outside 0x30..0x7F, size over kMaxChunkSize or past
// `limit`) or kChunkShortRead. Position, size and tag are stored in every case.
int ReadChunkHeader(int byteOrder, ReadCallback read, void* context, uint32_t limit, uint32_t* position,
                    uint32_t* size, uint32_t* tag, bool* isList = nullptr);

// Reads chunk headers until one whose tag is in `tags` (a zero-ended array),
// skipping the others. Returns that tag's index, or without a table the tag
// itself; negative results of ReadChunkHeader pass through unchanged.
int64_t FindChunk(uint32_t* position, uint32_t* size, uint32_t limit, const uint32_t* tags, int startIndex,
                  int byteOrder, ReadCallback read, void* context);

// One entry of a fixed field list: `count` fields of `width` bytes (1, 2 or 4)
// at `offset`; the list ends with an entry whose count x width is 0.
struct FixedField {
    int16_t offset;
    uint8_t count;
    uint8_t width;
};

// Reads a record of `recordSize` bytes from a chunk of `available` bytes by
// its field list, swapping multi-byte fields when `swap` is set. Fields the
// chunk does not reach read as 0; bytes beyond the fields are skipped.
// Returns the bytes consumed (less than `available` when the source ended).
int32_t ReadFixedRecord(void* record, int32_t recordSize, int32_t available, const FixedField* fields, bool swap,
                        ReadCallback read, void* context);

// One entry of a typed field list; the list ends with memoryWidth 0.
// memoryWidth 1, 2, 4: unsigned field; -2, -4: signed. fileSize < 0: a
// variable-length number; == |memoryWidth|: bytes as they stand (swapped when
// asked); 1, 2, 4 otherwise: unsigned big-endian number; 0: no bytes.
struct RecordField {
    uint32_t offset;
    int16_t memoryWidth;
    int16_t fileSize;
};

// Reads a record that takes `length` bytes in the file. Fields beyond the
// bytes read are cleared; with `skipRest` the bytes after the fields are skipped.
// Returns the bytes consumed. `recordSize` bounds every field write.
int32_t ReadRecord(void* record, size_t recordSize, int32_t length, const RecordField* fields, bool swap,
                   ReadCallback read, void* context, bool skipRest);

// Reads a number of 7-bit groups, most significant first, within *budget
// bytes. Sets *more when the number was cut off (by the budget or the
// source). Writes the remaining budget back.
uint32_t ReadVarint(int32_t* budget, ReadCallback read, void* context, bool* more);

// A zig-zag coded signed number: 0, 1, 2, 3, 4 give 0, -1, 1, -2, 2.
int32_t ReadZigZag(int32_t* budget, ReadCallback read, void* context, bool* more);

// A length byte and that many bytes (cut to the budget). Returns a new
// NUL-terminated text that the caller frees with delete[], or nullptr.
char* ReadCountedString(int32_t* budget, ReadCallback read, void* context);

} // namespace score
