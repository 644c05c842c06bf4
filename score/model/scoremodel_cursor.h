// Bounded readers over a score-data sub-chunk held in memory. Contents are
// big-endian whatever the container's byte order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace score::scoredata {

// A block of bytes read field by field. Reading past the end marks the
// cursor failed (sticky) and yields 0, so a parser checks Ok() once per record.
class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Remaining() const { return size_ - position_; }
    size_t Position() const { return position_; }
    bool Ok() const { return !failed_; }
    bool AtEnd() const { return position_ >= size_; }

    uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return data_[position_++];
    }

    uint16_t U16()
    {
        if (!Need(2))
            return 0;
        uint16_t value = static_cast<uint16_t>(data_[position_] << 8 | data_[position_ + 1]);
        position_ += 2;
        return value;
    }

    uint32_t U32()
    {
        if (!Need(4))
            return 0;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | data_[position_ + i];
        position_ += 4;
        return value;
    }

    // A number of 7-bit groups, most significant first, for a field of
    // `width` bytes: at most width + 1 bytes, the value cut to the width.
    // The block ending inside the number is a failure.
    uint32_t Varint(int width)
    {
        uint32_t value = 0;
        for (int budget = width + 1; budget > 0; --budget) {
            if (!Need(1))
                return 0;
            uint8_t byte = data_[position_++];
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        return width >= 4 ? value : value & ((uint32_t{1} << (8 * width)) - 1);
    }
    uint16_t Varint16() { return static_cast<uint16_t>(Varint(2)); }
    uint32_t Varint32() { return Varint(4); }

    // The next `count` bytes as a cursor of their own; fails when fewer remain.
    ByteCursor Block(size_t count)
    {
        if (!Need(count))
            return {};
        ByteCursor block(data_ + position_, count);
        position_ += count;
        return block;
    }

    std::string_view Bytes(size_t count)
    {
        if (!Need(count))
            return {};
        std::string_view bytes(reinterpret_cast<const char*>(data_ + position_), count);
        position_ += count;
        return bytes;
    }

    void Skip(size_t count)
    {
        if (Need(count))
            position_ += count;
    }

    void SkipRest() { position_ = size_; }

private:
    bool Need(size_t count)
    {
        if (failed_ || count > size_ - position_) {
            failed_ = true;
            position_ = size_;
            return false;
        }
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    bool failed_ = false;
};

// A record with a declared length: fields its length does not reach read as
// 0, a field cut by the length keeps the bytes it has as its high bytes.
class RecordFields {
public:
    RecordFields() = default;
    explicit RecordFields(ByteCursor bytes) : bytes_(bytes) {}

    uint32_t Unsigned(int size)
    {
        uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | (bytes_.AtEnd() ? 0 : bytes_.U8());
        return value;
    }
    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return Unsigned(4); }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    int32_t S32() { return static_cast<int32_t>(U32()); }

    uint32_t Varint(int width)
    {
        uint32_t value = 0;
        for (int budget = width + 1; budget > 0 && !bytes_.AtEnd(); --budget) {
            uint8_t byte = bytes_.U8();
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        return width >= 4 ? value : value & ((uint32_t{1} << (8 * width)) - 1);
    }

private:
    ByteCursor bytes_;
};

// Points to twips.
inline int64_t Twips(int64_t points)
{
    return points * 20;
}

// A twips value for a 16-bit rectangle field: values outside 0..65535 are
// clamped and reported through `damaged`.
inline uint16_t Fit16(int64_t value, bool* damaged)
{
    if (value < 0 || value > std::numeric_limits<uint16_t>::max()) {
        *damaged = true;
        return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint16_t>::max()));
    }
    return static_cast<uint16_t>(value);
}

inline int32_t Fit32(int64_t value, bool* damaged)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        *damaged = true;
        return static_cast<int32_t>(
            std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    return static_cast<int32_t>(value);
}

inline uint32_t FitU32(int64_t value, bool* damaged)
{
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        *damaged = true;
        return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
    }
    return static_cast<uint32_t>(value);
}

// Keeps the first damage result of a read.
class Outcome {
public:
    void Note(int code)
    {
        if (result_ == 0)
            result_ = code;
    }
    // Reports a value that did not fit its field.
    void NoteIf(bool damaged, int code)
    {
        if (damaged)
            Note(code);
    }
    int Result() const { return result_; }

private:
    int result_ = 0;
};

} // namespace score::scoredata
