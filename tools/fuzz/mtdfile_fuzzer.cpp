// Feeds arbitrary bytes to MtdFile::Read, with and without a score model, and
// touches everything a caller reads afterwards; then reads the description
// alone and checks it against the whole read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "score/document/mtdfile.h"

using score::FontAvailability;
using score::FreeScoreModel;
using score::kMtdOk;
using score::MemorySource;
using score::MtdFile;
using score::ReadFromMemorySource;
using score::ReadFromSeekableSource;
using score::ScoreModel;
using score::SeekableSource;

namespace {

// Decides font usability without asking the system, so runs are fast and repeatable.
class FixedFonts : public FontAvailability {
public:
    bool IsUsable(const char* face) override { return face != nullptr && (face[0] & 1) != 0; }
    bool AddInstalled(const char*) override { return false; }
};

void ReadOnce(const uint8_t* data, size_t size, bool withModel)
{
    FixedFonts fonts;
    MtdFile file;
    file.SetFontAvailability(&fonts);
    MemorySource source{data, size};
    ScoreModel* model = nullptr;
    file.Read(ReadFromMemorySource, &source, withModel ? &model : nullptr);
    FreeScoreModel(model);

    volatile uint32_t sink = 0;
    for (int i = -1; i <= file.PageCount(); ++i) {
        int32_t pageSize = 0;
        const uint8_t* page = file.GetPage(i, &pageSize);
        if (page != nullptr && pageSize > 0)
            sink = sink + page[0] + page[pageSize - 1];
    }
    for (int i = -1; i <= file.FontCount(); ++i)
        sink = sink + static_cast<uint8_t>(file.GetFont(i).lfFaceName[0]);
    for (const auto& entry : file.InfoEntries())
        sink = sink + static_cast<uint32_t>(entry.second.size());
    std::string face;
    for (int index = file.NextMissingFont(&face, -1); index >= 0; index = file.NextMissingFont(&face, index)) {
        sink = sink + static_cast<uint32_t>(face.size());
    }
    (void)sink;
}

// Memory read through a seekable source, so passing over chunks skips them.
struct SeekableMemory {
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

int32_t ReadSeekable(void* buffer, int32_t count, void* context)
{
    auto& memory = *static_cast<SeekableMemory*>(context);
    size_t n = std::min(static_cast<size_t>(count > 0 ? count : 0), memory.size - memory.position);
    if (n > 0)
        std::memcpy(buffer, memory.data + memory.position, n);
    memory.position += n;
    return static_cast<int32_t>(n);
}

int32_t SkipSeekable(int32_t count, void* context)
{
    auto& memory = *static_cast<SeekableMemory*>(context);
    size_t n = std::min(static_cast<size_t>(count > 0 ? count : 0), memory.size - memory.position);
    memory.position += n;
    return count - static_cast<int32_t>(n);
}

// The description alone (the library's read): whatever the whole read takes,
// it takes too, with the same page table and piece information.
void DescribeOnce(const uint8_t* data, size_t size)
{
    FixedFonts fonts;
    MtdFile whole;
    whole.SetFontAvailability(&fonts);
    MemorySource source{data, size};
    const int wholeResult = whole.Read(ReadFromMemorySource, &source);

    MtdFile described;
    described.SetFontAvailability(&fonts);
    SeekableMemory memory{data, size};
    SeekableSource seekable{ReadSeekable, SkipSeekable, &memory};
    bool firstPage = false;
    const int result = described.ReadDescription(ReadFromSeekableSource, &seekable, &firstPage);
    if (described.PageCount() != 0)
        __builtin_trap();
    if (wholeResult != kMtdOk)
        return;
    if (result != kMtdOk || firstPage != (whole.GetPage(0) != nullptr))
        __builtin_trap();
    if (described.PageSlotCount() != whole.PageSlotCount() || described.PageTable().flags != whole.PageTable().flags
        || described.InfoEntries() != whole.InfoEntries() || described.FontCount() != whole.FontCount()) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadOnce(data, size, false);
    ReadOnce(data, size, true);
    DescribeOnce(data, size);
    return 0;
}
