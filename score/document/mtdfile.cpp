// Reading a score file chunk by chunk into pages, fonts, page size and piece information.
#include "score/document/mtdfile.h"

#include "platform/resources.h"
#include "score/file/lzdecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace score {

// Each record is filled from its file bytes through the struct's own size, so any padding change
// in these structs fails to compile instead of shifting fields.
static_assert(sizeof(PageTableHeader) == 8, "the page table header is read as its 8 file bytes");
static_assert(sizeof(PageInfo) == 24, "the page information is read as its 24 file bytes");
static_assert(sizeof(FontRecord) == kFontRecordSize, "a font record is read as its 6 file bytes");

namespace {

// The enumerators follow kTopLevelTags position by position, so the index FindChunk returns picks
// both the handler and the slot in the seen array. Adding a tag means adding the enumerator at the
// same position.
enum TopLevelChunk { kPageTableChunk, kPageInfoChunk, kFontsChunk, kInfoChunk, kPagesChunk, kScoreDataChunk,
                     kCompressedScoreDataChunk, kEmbeddedFontChunk, kTopLevelChunkCount };

constexpr uint32_t kTopLevelTags[] = {kTagPageTable, kTagPageInfo, kTagFonts, kTagInfo, kTagPages,
                                      kTagScoreData, kTagScoreDataCompressed, kTagEmbeddedFont, 0};
// ReadPages tells the two kinds apart by comparing the found tag with kTagCompressedPage, not by
// index, so their order here does not matter to it.
constexpr uint32_t kPageTags[] = {kTagCompressedPage, kTagPlainPage, 0};

constexpr FixedField kPageTableFields[] = {{0, 4, 1}, {4, 2, 2}, {0, 0, 0}};
constexpr FixedField kPageInfoFields[] = {{0, 2, 4}, {8, 8, 2}, {0, 0, 0}};
constexpr FixedField kFontRecordFields[] = {{0, 1, 2}, {2, 4, 1}, {0, 0, 0}};

// The end code of a compressed page stream sits right after the last
// member's data, so a few bytes of that sub-chunk are kept to look for it.
constexpr uint32_t kStreamTailBytes = 128;

// Pages are read in pieces so that memory follows the bytes that arrive,
// not the size a file announces.
constexpr size_t kPageReadPiece = 1u << 20;

// Passes over whatever a handler left unread in its window. It is true only when SkipBytes answers
// 0, so a source that ends inside the window gives false.
bool SkipRest(BoundedSource& source)
{
    return SkipBytes(static_cast<int32_t>(source.remaining), ReadFromBoundedSource, &source) == 0;
}

} // namespace

const char* MtdReadMessage(int code)
{
    if (code == kMtdOk)
        return "";
    // Negative and positive codes share one range of ids by magnitude. For example, kMtdShortRead
    // (-2) gives magnitude 2 and string id kIdsMtdMessageBase + 2.
    unsigned magnitude = code < 0 ? static_cast<unsigned>(-static_cast<long>(code)) : static_cast<unsigned>(code);
    return platform::ResourceString(platform::kIdsMtdMessageBase + magnitude);
}

// The progress address is handed only to the page decoder; the score-data decoder is created
// without it.
MtdFile::MtdFile(uint8_t** progress) : progress_(progress) {}

MtdFile::~MtdFile() = default;

// Empties what a new page table replaces: pages, the stored count, the byte total, font records
// and descriptions, and the piece information. Byte order and both records stay, which lets
// ReadPageTable call this right after filling pageTable_.
void MtdFile::DropContents()
{
    // The count is cleared before the slots, so GetPage, which checks the count first, answers no
    // page once the slots are gone.
    pagesStored_.store(0, std::memory_order_release);
    pages_.clear();
    pageBytes_ = 0;
    fonts_ = FontTable();
    haveFontTable_ = false;
    descriptions_.clear();
    FreeInfo();
}

// Unlike DropContents, it also forgets the byte order and both records, so every getter returns
// its default.
void MtdFile::Reset()
{
    DropContents();
    byteOrder_ = -1;
    pageTable_ = PageTableHeader();
    pageInfo_ = PageInfo();
}

const uint8_t* MtdFile::GetPage(int index, int32_t* size) const
{
    // Bounded by the pages stored rather than the slots declared, so a declared but unfilled slot
    // reads as absent. The acquire load pairs with the release store in StorePage.
    if (index < 0 || index >= pagesStored_.load(std::memory_order_acquire)) {
        if (size)
            *size = 0;
        return nullptr;
    }
    const auto& data = pages_[static_cast<size_t>(index)].data;
    if (size)
        *size = static_cast<int32_t>(data.size());
    return data.data();
}

const FontDescription& MtdFile::GetFont(int index) const
{
    static const FontDescription blank;
    if (descriptions_.empty())
        return blank;
    // An index outside the range falls back to entry 0. With three descriptions, index 7 or -1
    // both yield descriptions_[0].
    if (index < 0 || static_cast<size_t>(index) >= descriptions_.size())
        index = 0;
    return descriptions_[static_cast<size_t>(index)];
}

// Rebuilds descriptions_ from the stored records, asking the availability set for tests when there
// is one and the system's otherwise. Its code becomes the fonts chunk's result in ReadWithHooks.
int MtdFile::BuildFontTable()
{
    return BuildFontDescriptions(fonts_, descriptions_,
                                 fontAvailability_ ? *fontAvailability_ : SystemFontAvailability());
}

int MtdFile::NextMissingFont(std::string* face, int after)
{
    // haveFontTable_ is set only after a fonts chunk was read whole, so a file without one reports
    // no missing face.
    if (!haveFontTable_)
        return -1;
    return score::NextMissingFont(fonts_, descriptions_, face, after,
                             fontAvailability_ ? *fontAvailability_ : SystemFontAvailability());
}

int MtdFile::Read(ReadCallback read, void* context, ScoreModel** model)
{
    return ReadWithHooks(read, context, model, nullptr);
}

int MtdFile::Read(ReadCallback read, void* context, const MtdReadHooks& hooks)
{
    return ReadWithHooks(read, context, nullptr, &hooks);
}

// Runs the same chunk walk with firstPage set, which sends the pages chunk to FindFirstPage. With
// neither model nor hooks, the score-data cases do nothing and their bytes are skipped.
int MtdFile::ReadDescription(ReadCallback read, void* context, bool* firstPage)
{
    bool found = false;
    int result = ReadWithHooks(read, context, nullptr, nullptr, &found);
    if (firstPage)
        *firstPage = found;
    return result;
}

int MtdFile::ReadWithHooks(ReadCallback read, void* context, ScoreModel** model, const MtdReadHooks* hooks,
                           bool* firstPage)
{
    if (model)
        *model = nullptr;
    uint32_t containerSize = 0;
    // Set before any handler runs, since FindChunk and every fixed-record read take their field
    // order from it.
    byteOrder_ = CheckRiffHeader(&containerSize, read, context, kTagMtdf);
    if (byteOrder_ < 0)
        return kMtdNotScoreFile;

    // Zeroed so that a previous read's count does not stand when this file has no page table.
    pageTable_.pageCount = 0;
    bool seen[kTopLevelChunkCount] = {};
    uint32_t position = 4;
    uint32_t size = 0;
    int result = kMtdOk;
    int damage = kMtdOk; // the first damage code; later chunks do not clear it
    int startIndex = 0;
    for (;;) {
        int64_t index = FindChunk(&position, &size, containerSize, kTopLevelTags, startIndex, byteOrder_, read,
                                  context);
        if (index < 0) {
            result = static_cast<int>(index);
            break;
        }
        // Each search starts at the tag after the one just found. After the pages chunk (4) it
        // starts at the score-data tag (5); after the embedded-font tag (7) it wraps to 0.
        startIndex = static_cast<int>(index + 1) % kTopLevelChunkCount;
        // Every chunk is read through a window of its own size, so no handler
        // can run into the next chunk, and whatever it leaves is skipped.
        BoundedSource chunk{read, context, size};
        bool describesPages = index == kPageTableChunk || index == kPageInfoChunk || index == kFontsChunk
                              || index == kInfoChunk;
        if (index == kEmbeddedFontChunk) {
            // Any number of them; only a hooked reader wants them.
            result = hooks && hooks->embeddedFont
                         ? hooks->embeddedFont(hooks->context, size, ReadFromBoundedSource, &chunk)
                         : kMtdOk;
        } else if (seen[index] || (hooks && describesPages && seen[kPagesChunk])) {
            // A repeated chunk, or with hooks a page-describing chunk after the pages, does
            // nothing here. SkipRest below passes over its bytes, so the first copy read stays in
            // force.
            result = kMtdOk;
        } else if (hooks && (index == kScoreDataChunk || index == kCompressedScoreDataChunk)) {
            // With hooks the model is always null, so the hook alone decides what becomes of the
            // score data, and whatever it leaves is skipped.
            result = hooks->scoreData ? hooks->scoreData(hooks->context, size, ReadFromBoundedSource, &chunk)
                                      : kMtdOk;
        } else {
            switch (index) {
            case kPageTableChunk:
                // ReadPageTable drops fonts and pages already read, so a fonts chunk that comes
                // before the page table is lost, and as seen it is not read again.
                result = ReadPageTable(size, ReadFromBoundedSource, &chunk);
                if (result == kMtdOk && hooks && hooks->pageTable) {
                    // 1 maps to kMtdShortRead and any other nonzero answer to kMtdBadPageTable;
                    // both are negative and end the walk.
                    int refused = hooks->pageTable(hooks->context, pageTable_.flags, containerSize);
                    if (refused != 0)
                        result = refused == 1 ? kMtdShortRead : kMtdBadPageTable;
                }
                break;
            case kPageInfoChunk:
                result = ReadPageInfo(size, ReadFromBoundedSource, &chunk);
                break;
            case kFontsChunk:
                result = ReadFontRecords(size, ReadFromBoundedSource, &chunk);
                if (result == kMtdOk)
                    result = BuildFontTable();
                break;
            case kInfoChunk:
                result = ReadInfoChunk(size, byteOrder_, ReadFromBoundedSource, &chunk);
                break;
            case kPagesChunk:
                // Only ReadDescription passes firstPage, so a description read never stores pages.
                result = firstPage ? FindFirstPage(size, ReadFromBoundedSource, &chunk, firstPage)
                                   : ReadPages(size, ReadFromBoundedSource, &chunk);
                break;
            case kScoreDataChunk:
                // One model per read: a second score-data chunk is skipped.
                if (model && !*model)
                    result = ReadScoreData(size, byteOrder_, ReadFromBoundedSource, &chunk, model);
                break;
            case kCompressedScoreDataChunk:
                if (model && !*model)
                    result = ReadCompressedScoreData(size, ReadFromBoundedSource, &chunk, model);
                break;
            }
        }
        // A damaged chunk whose source also ends keeps its damage code: what
        // was read stands, and nothing follows to be read.
        bool ended = false;
        // Result 0 with a source that ended becomes a hard short read. A positive result keeps its
        // code but stops the walk. For example, a member announcing zero bytes gives
        // kMtdDecompression (6); if the source then runs out, 6 is still what the read returns.
        if (result >= 0 && !SkipRest(chunk)) {
            if (result == kMtdOk)
                result = kMtdShortRead;
            else
                ended = true;
        }
        position += size; // the header check keeps the chunk inside the container
        // Embedded fonts never mark seen, so any number of them pass the repeat test.
        if (index != kEmbeddedFontChunk)
            seen[index] = true;
        if (result < 0)
            break;
        // Only the first positive code is kept; a later damage code never replaces it.
        if (result > 0 && damage == kMtdOk)
            damage = result;
        result = kMtdOk;
        if (ended || position >= containerSize)
            break;
    }

    // A not-a-score-file answer with size 0 exactly at the container's end is taken as the end of
    // the chunks, not as a bad header.
    if (result == kMtdNotScoreFile && position == containerSize && size == 0)
        result = kMtdOk;
    // INFO and both score-data chunks are optional; a missing page table, page size, fonts or
    // pages chunk fails the whole read.
    if (result == kMtdOk
        && !(seen[kPageTableChunk] && seen[kPageInfoChunk] && seen[kFontsChunk] && seen[kPagesChunk]))
        result = kMtdNotScoreFile;
    if (result == kMtdOk)
        result = damage;
    return result;
}

int MtdFile::ReadPageTable(uint32_t size, ReadCallback read, void* context)
{
    // The minor version is zeroed so that a record too short to reach it cannot keep a previous
    // read's '1'.
    pageTable_.minorVersion = 0;
    ReadFixedRecord(&pageTable_, sizeof pageTable_, static_cast<int32_t>(size), kPageTableFields,
                    byteOrder_ == kBigEndian, read, context);
    // The version check returns before anything is dropped or sized.
    if (pageTable_.majorVersion != '0' || pageTable_.minorVersion != '1')
        return kMtdNewerFormat;
    DropContents();
    try {
        // One empty slot per declared page, at most 65535 since the count is 16 bits. StorePage
        // fills them in order.
        pages_.resize(pageTable_.pageCount);
    } catch (const std::bad_alloc&) {
        return kMtdNoMemory;
    }
    // Tested after the slots exist; the short-read result also keeps the pageTable hook from being
    // called.
    if (pageTable_.flags & kPageTableRefused)
        return kMtdShortRead;
    return kMtdOk;
}

int MtdFile::ReadPageInfo(uint32_t size, ReadCallback read, void* context)
{
    int32_t consumed = ReadFixedRecord(&pageInfo_, sizeof pageInfo_, static_cast<int32_t>(size), kPageInfoFields,
                                       byteOrder_ == kBigEndian, read, context);
    return consumed < static_cast<int32_t>(sizeof pageInfo_) ? kMtdShortRead : kMtdOk;
}

// Builds into a local table, so any failure leaves fonts_ and haveFontTable_ as they were. Every
// failure, including a short read, is reported as kMtdNoMemory.
int MtdFile::ReadFontRecords(uint32_t size, ReadCallback read, void* context)
{
    uint8_t counts[2];
    if (size < 2 || read(counts, 2, context) < 2)
        return kMtdNoMemory;
    uint32_t count = counts[0];
    uint32_t recordSize = counts[1];
    FontTable table;
    if (count > 0) {
        // Only 6-byte records exist, and every record must fit the chunk
        // before anything is sized by the count.
        if (recordSize != kFontRecordSize || 2 + uint64_t{count} * kFontRecordSize > size)
            return kMtdNoMemory;
        try {
            table.records.resize(count);
            table.names.resize(count);
        } catch (const std::bad_alloc&) {
            return kMtdNoMemory;
        }
        for (auto& record : table.records)
            if (ReadFixedRecord(&record, sizeof record, kFontRecordSize, kFontRecordFields,
                                byteOrder_ == kBigEndian, read, context)
                < kFontRecordSize)
                return kMtdNoMemory;
        // The names must fit what is left of the chunk; the bounded source
        // turns a name that does not into a short read.
        for (size_t i = 0; i < count; ++i) {
            std::string& name = table.names[i];
            // Each name's length comes from its record. The bounded source makes a name that runs
            // past the chunk a short read.
            name.resize(table.records[i].nameLength);
            if (!name.empty() && read(name.data(), static_cast<int32_t>(name.size()), context)
                                     < static_cast<int32_t>(name.size()))
                return kMtdNoMemory;
            // A face name ends at its first NUL, as a C string would.
            size_t end = name.find('\0');
            if (end != std::string::npos)
                name.resize(end);
        }
    }
    fonts_ = std::move(table);
    haveFontTable_ = true;
    return kMtdOk;
}

int MtdFile::StorePage(uint32_t size, ReadCallback read, void* context)
{
    // The next slot is always the stored count, so pages are stored strictly in file order, and
    // one more page than the table declares is damage.
    size_t slot = static_cast<size_t>(pagesStored_.load(std::memory_order_relaxed));
    if (slot >= pages_.size() || pages_[slot].filled)
        return kMtdDamaged;
    // Example: with 500 MiB already stored, a 20 MiB page gives 520 MiB, over the 512 MiB total,
    // and is refused before any buffer exists.
    if (size > kMaxPageBytes || pageBytes_ + size > kMaxTotalPageBytes)
        return kMtdDamaged;
    std::vector<uint8_t> data;
    pageInProgressIndex_ = static_cast<int>(slot);
    try {
        size_t done = 0;
        while (done < size) {
            // The buffer doubles: 1 MiB, then 1 MiB, then 2 MiB, 4 MiB and so on. A 5 MiB page is
            // read as 1, 1, 2 and a final 1 MiB.
            size_t piece = std::min<size_t>(size - done, std::max(kPageReadPiece, done));
            data.resize(done + piece);
            // Refreshed after every resize, since the resize may move the buffer.
            pageInProgress_ = data.data();
            pageInProgressSize_ = data.size();
            int32_t got = read(data.data() + done, static_cast<int32_t>(piece), context);
            // A short read leaves the slot unfilled and the count unchanged.
            if (got < static_cast<int32_t>(piece)) {
                pageInProgress_ = nullptr;
                pageInProgressIndex_ = -1;
                return kMtdShortRead;
            }
            done += piece;
        }
    } catch (const std::bad_alloc&) {
        pageInProgress_ = nullptr;
        pageInProgressIndex_ = -1;
        return kMtdNoMemory;
    }
    pageInProgress_ = nullptr;
    pageInProgressIndex_ = -1;
    pages_[slot].data = std::move(data);
    pages_[slot].filled = true;
    // Published last: a reader on another thread sees the page whole.
    pagesStored_.store(static_cast<int>(slot) + 1, std::memory_order_release);
    // For a compressed page, size is the decoder's unpacked size, so the total counts unpacked
    // bytes.
    pageBytes_ += size;
    return kMtdOk;
}

// One decoder serves every compressed member, created at the first and restarted for each later
// one. The last member's trailing bytes are kept so that freeing the decoder can find the stream's
// end code.
int MtdFile::ReadPages(uint32_t size, ReadCallback read, void* context)
{
    uint32_t position = 0;
    uint32_t subSize = 0;
    int result = kMtdOk;
    std::unique_ptr<CLzDecoder> decoder;
    uint8_t tail[kStreamTailBytes];
    MemorySource tailSource;

    for (;;) {
        int64_t index = FindChunk(&position, &subSize, size, kPageTags, 0, byteOrder_, read, context);
        if (index < 0) {
            result = static_cast<int>(index);
            break;
        }
        position += subSize;
        // Example: in a 100-byte chunk, a member ending at 99 or 100 is the last. The 64-bit sum
        // keeps position + 1 from wrapping.
        bool last = uint64_t{position} + 1 >= size;
        BoundedSource page{read, context, subSize};
        if (kPageTags[index] == kTagCompressedPage) {
            if (!decoder) {
                decoder = CLzDecoder::Create(ReadFromBoundedSource, &page, last, progress_);
                if (!decoder)
                    result = kMtdNoMemory;
            } else if (decoder->Restart(ReadFromBoundedSource, &page, last) != 0) {
                result = kMtdNoMemory;
            }
            if (result == kMtdOk) {
                uint32_t unpacked = decoder->DecompressedSize();
                // An announced size of 0 or above the page limit is damage, found before any page
                // buffer exists.
                if (unpacked == 0 || unpacked > kMaxPageBytes)
                    result = kMtdDecompression;
                else
                    result = StorePage(unpacked, LzDecoderRead, decoder.get());
            }
            // Keep the bytes after this member: the stream's end code is there
            // when this is the last compressed page.
            if (result >= 0) {
                // Reads at most 128 bytes, and only what the member's window still holds.
                int32_t kept = ReadFromBoundedSource(tail, static_cast<int32_t>(std::min(kStreamTailBytes, page.remaining)),
                                                     &page);
                tailSource = MemorySource{tail, static_cast<size_t>(std::max(kept, 0))};
            }
        } else {
            result = StorePage(subSize, ReadFromBoundedSource, &page);
        }
        // A member already found damaged keeps its own result, whatever follows it.
        if (result == kMtdOk && !SkipRest(page))
            result = kMtdShortRead;
        // If the last member is a plain page, the tail kept is the one from the last compressed
        // member. A false answer from FreeLzDecoder turns only success into kMtdDecompression.
        if (decoder && last) {
            decoder->SetSource(ReadFromMemorySource, &tailSource);
            if (!FreeLzDecoder(&decoder) && result == kMtdOk)
                result = kMtdDecompression;
        }
        // Any result other than success, positive ones included, ends the pages chunk.
        if (result != kMtdOk || position >= size)
            break;
    }
    if (result == kMtdNotScoreFile && subSize == 0)
        result = kMtdOk;
    return result;
}

// The first page's header only, judged as ReadPages would judge it before
// storing the page.
int MtdFile::FindFirstPage(uint32_t size, ReadCallback read, void* context, bool* firstPage)
{
    uint32_t position = 0;
    uint32_t subSize = 0;
    int64_t index = FindChunk(&position, &subSize, size, kPageTags, 0, byteOrder_, read, context);
    if (index < 0) {
        int result = static_cast<int>(index);
        return result == kMtdNotScoreFile && subSize == 0 ? kMtdOk : result;
    }
    // Checked only once a member was found, so a pages chunk without members passes even with no
    // slots. When no member is found, *firstPage is left as the caller set it.
    if (pages_.empty())
        return kMtdDamaged; // a page the page table has no slot for
    // An empty member holds no page, whatever its kind.
    *firstPage = subSize > 0;
    return kMtdOk;
}

int MtdFile::ReadCompressedScoreData(uint32_t size, ReadCallback read, void* context, ScoreModel** model)
{
    (void)size; // the bounded source already ends with the chunk
    // The whole chunk is one compressed stream, so the decoder is created as its last member and
    // reads its end code straight from the chunk.
    auto decoder = CLzDecoder::Create(read, context, true);
    if (!decoder)
        return kMtdNoMemory;
    uint32_t unpacked = decoder->DecompressedSize();
    int result;
    if (unpacked == 0 || unpacked > kMaxDecompressedSize)
        result = kMtdDecompression;
    else
        result = ReadScoreData(unpacked, byteOrder_, LzDecoderRead, decoder.get(), model);
    // A failed end-code check replaces only success, so an error from ReadScoreData is what is
    // returned.
    if (!FreeLzDecoder(&decoder) && result == kMtdOk)
        result = kMtdDecompression;
    return result;
}

} // namespace score
