// Byte sources, chunk headers and record readers of the score engine.
#include "score/file/chunkio.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace score {

// Field values are stored little-endian in memory and a "RIFX" file's fields
// are swapped on reading; that only holds on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the score reader assumes a little-endian host");

// Copies with no end check, so the caller must know that at least `count` bytes remain; a count of
// zero or less reads nothing and leaves the cursor where it is.
int32_t ReadFromMemory(void* buffer, int32_t count, void* context)
{
    if (count <= 0)
        return 0;
    auto** cursor = static_cast<const uint8_t**>(context);
    std::memcpy(buffer, *cursor, static_cast<size_t>(count));
    *cursor += count;
    return count;
}

// Delivers min(count, remaining) bytes. For example, asking for 10 with 4 left gives 4, and every
// later call gives 0, which callers read as the end of the source.
int32_t ReadFromMemorySource(void* buffer, int32_t count, void* context)
{
    auto* source = static_cast<MemorySource*>(context);
    if (count <= 0 || source->remaining == 0)
        return 0;
    size_t n = std::min(static_cast<size_t>(count), source->remaining);
    std::memcpy(buffer, source->next, n);
    source->next += n;
    source->remaining -= n;
    return static_cast<int32_t>(n);
}

// Caps each request at the window's `remaining`, so a chunk reader cannot consume bytes of the
// following chunk.
int32_t ReadFromBoundedSource(void* buffer, int32_t count, void* context)
{
    auto* source = static_cast<BoundedSource*>(context);
    if (count <= 0 || source->remaining == 0 || !source->read)
        return 0;
    // `count` is positive here, and the minimum is no larger than `count`, so the result fits an
    // int32_t.
    int32_t asked = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), source->remaining));
    int32_t got = source->read(buffer, asked, source->context);
    if (got <= 0)
        return 0;
    // Counting no more than was asked keeps `remaining` from wrapping below zero when the inner
    // source reports more than it was given room for.
    got = std::min(got, asked);
    source->remaining -= static_cast<uint32_t>(got);
    return got;
}

// Reads pass straight through to the wrapped callback; the `skip` hook matters only to SkipBytes.
int32_t ReadFromSeekableSource(void* buffer, int32_t count, void* context)
{
    auto* source = static_cast<SeekableSource*>(context);
    if (count <= 0 || !source->read)
        return 0;
    return source->read(buffer, count, source->context);
}

// Example: 0x1234 becomes 0x3412.
uint16_t SwapUint16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// Example: 0x11223344 becomes 0x44332211.
uint32_t SwapUint32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void SwapLongs(void* buffer, int32_t byteCount)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    // With a byteCount of 6, only bytes 0 to 3 are swapped; bytes 4 and 5 stay as they are.
    for (int32_t i = 0; i + 4 <= byteCount; i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

void SwapShorts(void* buffer, int32_t byteCount)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i + 2 <= byteCount; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// Recognises the three source readers by their function address and reaches into their context to
// pass over bytes without copying them; any other callback is drained through a stack buffer.
int32_t SkipBytes(int32_t count, ReadCallback read, void* context)
{
    if (count <= 0)
        return 0;
    if (read == ReadFromMemorySource && context) {
        auto* source = static_cast<MemorySource*>(context);
        size_t n = std::min(static_cast<size_t>(count), source->remaining);
        source->next += n;
        source->remaining -= n;
        // Bytes past the end of the block count as unskipped: skipping 10 with 4 left returns 6.
        return count - static_cast<int32_t>(n);
    }
    if (read == ReadFromBoundedSource && context) {
        auto* source = static_cast<BoundedSource*>(context);
        if (!source->read)
            return count;
        int32_t asked = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), source->remaining));
        // Skips through the wrapped source recursively. `remaining` drops only by what was
        // actually passed over. With count 100 and remaining 40, a full inner skip returns 60.
        int32_t done = asked - SkipBytes(asked, source->read, source->context);
        source->remaining -= static_cast<uint32_t>(done);
        return count - done;
    }
    if (read == ReadFromSeekableSource && context) {
        auto* source = static_cast<SeekableSource*>(context);
        // The clamp keeps the hook's answer within 0..count whatever it returns.
        if (source->skip)
            return std::clamp(source->skip(count, source->context), 0, count);
        // Without a skip hook, falls back to reading through the wrapped callback itself.
        read = source->read;
        context = source->context;
        if (!read)
            return count;
    }
    // Reads in pieces of at most 4096 bytes and stops at the first read that delivers nothing;
    // what is still left is the result.
    uint8_t discard[4096];
    while (count > 0) {
        int32_t asked = std::min<int32_t>(count, sizeof discard);
        int32_t got = read(discard, asked, context);
        if (got <= 0)
            break;
        count -= std::min(got, asked);
    }
    return std::max<int32_t>(count, 0);
}

namespace {

// memcpy avoids unaligned access; big-endian ("RIFX") values are swapped into host order.
uint32_t LoadUint32(const uint8_t* bytes, int byteOrder)
{
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return byteOrder == kBigEndian ? SwapUint32(value) : value;
}

// Not swapped: on the little-endian host the first tag character lands in the lowest byte,
// matching MakeTag whatever the container's byte order.
uint32_t LoadTag(const uint8_t* bytes)
{
    uint32_t tag;
    std::memcpy(&tag, bytes, 4);
    return tag;
}

// Tag bytes are printable: each at least "0" and below 0x80.
bool IsValidTag(uint32_t tag)
{
    // Example: a tag with a space (0x20) in it fails.
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = static_cast<uint8_t>(tag >> (8 * i));
        if (byte < 0x30 || byte >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// The 12 bytes are the kind tag, the container size and the form type. A mismatch in either tag
// returns -1 with the 12 bytes already consumed and `containerSize` untouched.
int CheckRiffHeader(uint32_t* containerSize, ReadCallback read, void* context, uint32_t formType)
{
    uint8_t header[12];
    if (read(header, 12, context) < 12)
        return -1;
    uint32_t kind = LoadTag(header);
    uint32_t form = LoadTag(header + 8);
    if (form != (formType ? formType : kTagMtdf))
        return -1;
    int byteOrder;
    if (kind == kTagRiff)
        byteOrder = kLittleEndian;
    else if (kind == kTagRifx)
        byteOrder = kBigEndian;
    else
        return -1;
    if (containerSize)
        *containerSize = LoadUint32(header + 4, byteOrder);
    return byteOrder;
}

int ReadChunkHeader(int byteOrder, ReadCallback read, void* context, uint32_t limit, uint32_t* position,
                    uint32_t* size, uint32_t* tag, bool* isList)
{
    if (isList)
        *isList = false;
    // Kept in 64 bits so that `pos` plus header bytes cannot wrap before it is compared with
    // `limit`.
    uint64_t pos = *position;
    uint32_t chunkSize = 0;
    uint32_t chunkTag = 0;
    // Every exit goes through here, so the caller always gets the position, size and tag, even on
    // failure.
    auto finish = [&](int result) {
        *position = static_cast<uint32_t>(std::min<uint64_t>(pos, UINT32_MAX));
        *size = chunkSize;
        *tag = chunkTag;
        return result;
    };

    // Chunk data is padded to an even length. For example, after 5 data bytes that start at 12,
    // the position is 17 and the filler byte at 17 is skipped.
    if ((pos & 1) && pos < limit) {
        if (SkipBytes(1, read, context) != 0)
            return finish(kChunkShortRead);
        ++pos;
    }
    // Eight bytes or fewer before `limit` give kChunkEnd, so a header is read only when at least
    // one byte follows it.
    if (pos >= limit || limit - pos <= 8)
        return finish(kChunkEnd);

    uint8_t header[8];
    int32_t got = read(header, 8, context);
    // The position advances by the bytes actually read, even on a short read, so it keeps
    // following the stream.
    if (got > 0)
        pos += static_cast<uint32_t>(std::min(got, 8));
    if (got < 8)
        return finish(kChunkShortRead);
    chunkTag = LoadTag(header);
    chunkSize = LoadUint32(header + 4, byteOrder);

    if (chunkTag == kTagList) {
        if (isList)
            *isList = true;
        // A list needs its 4-byte type inside both the chunk and the enclosing limit.
        if (limit - pos <= 4 || chunkSize < 4)
            return finish(kChunkEnd);
        uint8_t type[4];
        got = read(type, 4, context);
        if (got > 0)
            pos += static_cast<uint32_t>(std::min(got, 4));
        if (got < 4)
            return finish(kChunkShortRead);
        chunkTag = LoadTag(type);
        // Example: a "LIST" with size 20 is reported with its list type as the tag and size 16.
        chunkSize -= 4;
    }

    // A size that reaches past the enclosing chunk would make its reader run
    // into the next one: that is a damaged header too.
    if (chunkSize > kMaxChunkSize || !IsValidTag(chunkTag) || chunkSize > limit - pos)
        return finish(kChunkEnd);
    return finish(0);
}

// After a match, the source stands at the chunk's data and *position is just past its header.
int64_t FindChunk(uint32_t* position, uint32_t* size, uint32_t limit, const uint32_t* tags, int startIndex,
                  int byteOrder, ReadCallback read, void* context)
{
    int tagCount = 0;
    if (tags)
        while (tags[tagCount])
            ++tagCount;
    // A non-null but empty table gives tagCount 0. No chunk can match, so every chunk is skipped
    // until a negative result comes back.
    if (startIndex < 0 || startIndex >= tagCount)
        startIndex = 0;

    for (;;) {
        uint32_t tag = 0;
        int result = ReadChunkHeader(byteOrder, read, context, limit, position, size, &tag);
        if (result < 0)
            return result;
        // A tag fits in 32 bits, so as an int64_t it stays non-negative and apart from kChunkEnd
        // and kChunkShortRead.
        if (!tags)
            return tag;
        for (int k = 0; k < tagCount; ++k) {
            // Searching from `startIndex` decides duplicates: with tags {A, B, A} and startIndex
            // 1, a chunk tagged A returns 2.
            int index = (startIndex + k) % tagCount;
            if (tags[index] == tag)
                return index;
        }
        if (SkipBytes(static_cast<int32_t>(*size), read, context) != 0)
            return kChunkShortRead;
        *position += *size; // the header check keeps this inside the limit
    }
}

// Each field's bytes come from the file one after another and land at that field's offset; reading
// stops once `available` bytes are consumed.
int32_t ReadFixedRecord(void* record, int32_t recordSize, int32_t available, const FixedField* fields, bool swap,
                        ReadCallback read, void* context)
{
    auto* bytes = static_cast<uint8_t*>(record);
    int32_t consumed = 0;
    int32_t end = 0; // end of the last field read
    for (const FixedField* field = fields; consumed < available && field->count * field->width > 0; ++field) {
        int32_t want = field->count * field->width;
        // Example: with available 6 and fields of 4 and 2x2 bytes, the second field gets only 2
        // bytes and ends at offset 6.
        want = std::min(want, available - consumed);
        if (field->offset < 0 || field->offset >= recordSize)
            continue;
        want = std::min(want, recordSize - field->offset);
        if (want <= 0)
            continue;
        int32_t got = read(bytes + field->offset, want, context);
        if (got <= 0)
            continue;
        got = std::min(got, want);
        consumed += got;
        end = field->offset + got;
        if (swap && field->width == 2)
            SwapShorts(bytes + field->offset, got);
        else if (swap && field->width == 4)
            SwapLongs(bytes + field->offset, got);
    }
    // Clears only from the end of the last field read to the end of the record; gaps before it
    // keep what the caller put there.
    if (end < recordSize)
        std::memset(bytes + end, 0, static_cast<size_t>(recordSize - end));
    // Chunk bytes after the last field are skipped so that the source ends up at the chunk's end.
    if (consumed < available)
        consumed = available - SkipBytes(available - consumed, read, context);
    return consumed;
}

int32_t ReadRecord(void* record, size_t recordSize, int32_t length, const RecordField* fields, bool swap,
                   ReadCallback read, void* context, bool skipRest)
{
    auto* bytes = static_cast<uint8_t*>(record);
    int32_t consumed = 0;
    const RecordField* field = fields;
    auto store = [&](const RecordField& f, uint32_t value) {
        // Writes the low `width` bytes of `value` in host order, so a -2 field keeps the low 16
        // bits.
        size_t width = static_cast<size_t>(f.memoryWidth < 0 ? -f.memoryWidth : f.memoryWidth);
        if (width == 1) {
            uint8_t v = static_cast<uint8_t>(value);
            std::memcpy(bytes + f.offset, &v, 1);
        } else if (width == 2) {
            uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(bytes + f.offset, &v, 2);
        } else {
            std::memcpy(bytes + f.offset, &value, 4);
        }
    };
    auto fits = [&](const RecordField& f) {
        int width = f.memoryWidth < 0 ? -f.memoryWidth : f.memoryWidth;
        // A field with an unknown width or one that would end past `recordSize` is passed over
        // without consuming file bytes.
        return (width == 1 || width == 2 || width == 4) && static_cast<size_t>(f.offset) + width <= recordSize;
    };

    for (; consumed < length && field->memoryWidth != 0; ++field) {
        if (!fits(*field))
            continue;
        int32_t width = field->memoryWidth < 0 ? -field->memoryWidth : field->memoryWidth;
        if (field->fileSize < 0) {
            // A variable-length number may take one byte more than its memory width; for example,
            // a 2-byte field reads up to 3 bytes, and the surplus bits are cut by `store`.
            int32_t budget = std::min(width + 1, length - consumed);
            if (budget > 0) {
                int32_t before = budget;
                bool more = false;
                uint32_t value = ReadVarint(&budget, read, context, &more);
                consumed += before - budget;
                store(*field, value);
            }
            continue;
        }
        int32_t want = std::min<int32_t>(field->fileSize, length - consumed);
        if (want <= 0)
            continue;
        // Zeroed first, so a short read leaves the missing high bytes at 0.
        if (field->fileSize == width) {
            std::memset(bytes + field->offset, 0, static_cast<size_t>(width));
            int32_t got = read(bytes + field->offset, want, context);
            if (got <= 0)
                continue;
            got = std::min(got, want);
            consumed += got;
            if (swap && width == 2)
                SwapShorts(bytes + field->offset, got);
            else if (swap && width == 4)
                SwapLongs(bytes + field->offset, got);
        } else if (field->fileSize == 1 || field->fileSize == 2 || field->fileSize == 4) {
            uint8_t scratch[4] = {};
            int32_t got = read(scratch, want, context);
            if (got <= 0)
                continue;
            got = std::min(got, want);
            consumed += got;
            uint32_t value = 0;
            // Big-endian assembly: bytes 0x01 0x02 give 0x0102, which is 258.
            for (int32_t i = 0; i < got; ++i)
                value = value << 8 | scratch[i];
            store(*field, value);
        } else {
            // A size the format does not define: the field takes its bytes and reads as 0.
            int32_t left = SkipBytes(want, read, context);
            consumed += want - left;
            store(*field, 0);
        }
    }
    // Fields the loop did not reach, because `length` ran out, are all stored as 0.
    for (; field->memoryWidth != 0; ++field)
        if (fits(*field))
            store(*field, 0);
    if (skipRest && consumed < length)
        consumed = length - SkipBytes(length - consumed, read, context);
    return consumed;
}

// Each byte adds its low 7 bits to value*128, and a byte with the high bit clear ends the number.
// Example: 0x81 0x00 gives 128. Bits beyond 32 wrap away.
uint32_t ReadVarint(int32_t* budget, ReadCallback read, void* context, bool* more)
{
    uint32_t value = 0;
    // Starting with the high bit set means that an empty budget, or a source that ends at once,
    // also counts as cut off.
    uint8_t last = 0x80;
    while (*budget > 0) {
        uint8_t byte;
        if (read(&byte, 1, context) < 1)
            break;
        value = value * 128 + (byte & 0x7F);
        --*budget;
        last = byte;
        if (!(byte & 0x80))
            break;
    }
    // `more` is only ever set here, never cleared, so the caller starts it at false.
    if ((last & 0x80) && more)
        *more = true;
    return value;
}

int32_t ReadZigZag(int32_t* budget, ReadCallback read, void* context, bool* more)
{
    uint32_t value = ReadVarint(budget, read, context, more);
    // Example: 3 becomes ~3, which is -4 as an int32_t, and shifting it gives -2; 4 shifts to 2.
    if (value & 1)
        value = ~value;
    return static_cast<int32_t>(value) >> 1;
}

// The length byte counts against the budget. Example: with budget 5 and a length byte of 10, only
// 4 bytes are read and the budget ends at 0.
char* ReadCountedString(int32_t* budget, ReadCallback read, void* context)
{
    if (*budget <= 0)
        return nullptr;
    uint8_t length;
    if (read(&length, 1, context) < 1)
        return nullptr;
    --*budget;
    int32_t n = std::min<int32_t>(length, *budget);
    char* text = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    // When allocation fails, the length byte has already been consumed and the budget lowered.
    if (!text)
        return nullptr;
    int32_t got = n > 0 ? read(text, n, context) : 0;
    // A short read gives a shorter text, not a failure.
    got = std::clamp(got, 0, n);
    text[got] = '\0';
    *budget -= got;
    return text;
}

} // namespace score
