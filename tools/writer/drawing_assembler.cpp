// Page drawing-code assembler.
#include "tools/writer/drawing_assembler.h"

#include <algorithm>

namespace mtdwriter {

// The number is split into 7-bit groups, low group first, then written with the high group first:
// 300 becomes 0x82 0x2C. Zero still writes one 0x00 byte, and 32 bits need at most five groups.
void AppendVarint(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    // Most significant group first; every group but the last carries bit 7.
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

// Maps 0, -1, 1, -2 to 0, 1, 2, 3: the arithmetic shift gives all ones for negatives, so small
// magnitudes of either sign stay short varints.
uint32_t ZigZag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

void AppendZigZag(std::vector<uint8_t>& out, int32_t value)
{
    AppendVarint(out, ZigZag(value));
}

// The operation number is masked to six bits. One negative number switches the whole operation to
// zig-zag coding: {100, 200, 0, -50} is written with the flag set and -50 as 99.
DrawingAssembler& DrawingAssembler::Op(int op, std::initializer_list<int32_t> args)
{
    bool negative = std::any_of(args.begin(), args.end(), [](int32_t value) { return value < 0; });
    if (negative)
        return OpZigZag(op, std::span<const int32_t>(args.begin(), args.size()));
    bytes_.push_back(static_cast<uint8_t>(op & 0x3F));
    for (int32_t value : args)
        AppendVarint(bytes_, static_cast<uint32_t>(value));
    return *this;
}

DrawingAssembler& DrawingAssembler::OpUnsigned(int op, std::span<const uint32_t> args)
{
    bytes_.push_back(static_cast<uint8_t>(op & 0x3F));
    for (uint32_t value : args)
        AppendVarint(bytes_, value);
    return *this;
}

DrawingAssembler& DrawingAssembler::OpZigZag(int op, std::span<const int32_t> args)
{
    bytes_.push_back(static_cast<uint8_t>((op & 0x3F) | kOpZigZagFlag));
    for (int32_t value : args)
        AppendZigZag(bytes_, value);
    return *this;
}

// Nothing checks that allArgs holds count times the numbers of one operation; a reader depends on
// that layout.
DrawingAssembler& DrawingAssembler::Repeated(int op, uint8_t count, std::span<const int32_t> allArgs, bool zigZag)
{
    bytes_.push_back(static_cast<uint8_t>((op & 0x3F) | kOpRepeatFlag | (zigZag ? kOpZigZagFlag : 0)));
    bytes_.push_back(count);
    for (int32_t value : allArgs) {
        if (zigZag)
            AppendZigZag(bytes_, value);
        else
            AppendVarint(bytes_, static_cast<uint32_t>(value));
    }
    return *this;
}

DrawingAssembler& DrawingAssembler::Text(int op, std::initializer_list<int32_t> args, std::string_view text)
{
    Op(op, args);
    // The count is a single byte, so longer text is cut to its first 255 bytes.
    size_t length = std::min<size_t>(text.size(), 255);
    bytes_.push_back(static_cast<uint8_t>(length));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    return *this;
}

// Bytes are appended as given, with no operation byte or coding.
DrawingAssembler& DrawingAssembler::Raw(std::initializer_list<uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

DrawingAssembler& DrawingAssembler::Raw(std::span<const uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

} // namespace mtdwriter
