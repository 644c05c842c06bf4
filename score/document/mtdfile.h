// Reader and holder of one score file: container, page slots, font records
// and descriptions, page size and (through CDigitalProduct) the piece information.
#pragma once

#include "score/file/chunkio.h"
#include "score/file/digitalproduct.h"
#include "score/fonts/fonttable.h"
#include "score/model/scoremodel.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace score {

// Result codes of MtdFile::Read. Negative codes are hard failures; positive
// ones mean damaged content after which the user may go on.
inline constexpr int kMtdOk = 0;
inline constexpr int kMtdNotScoreFile = -1;   // bad container or chunk header, or a required chunk missing
inline constexpr int kMtdShortRead = -2;      // short read, short "pgin", or a refused file
inline constexpr int kMtdNoMemory = -3;       // out of memory, or unreadable font records
inline constexpr int kMtdNewerFormat = -4;    // newer format than this reader
inline constexpr int kMtdBadPageTable = -5;   // the page table was refused (viewer control only)
inline constexpr int kMtdDamaged = 5;         // a page beyond the page table, or records missing
inline constexpr int kMtdDecompression = 6;   // a member announcing 0 bytes, or no end code
inline constexpr int kMtdDamagedScoreData = 8;

// The form type and chunk tags of a score file.
inline constexpr uint32_t kTagPageTable = MakeTag("mtdp");
inline constexpr uint32_t kTagPageInfo = MakeTag("pgin");
inline constexpr uint32_t kTagFonts = MakeTag("mfnt");
inline constexpr uint32_t kTagInfo = MakeTag("INFO");
inline constexpr uint32_t kTagPages = MakeTag("mtdP");
inline constexpr uint32_t kTagScoreData = MakeTag("mTMD");
inline constexpr uint32_t kTagScoreDataCompressed = MakeTag("mTMX");
inline constexpr uint32_t kTagCompressedPage = MakeTag("mtdc");
inline constexpr uint32_t kTagPlainPage = MakeTag("mtdd");
// An embedded font (viewer control only; skipped by the desktop reader).
inline constexpr uint32_t kTagEmbeddedFont = MakeTag("mFNT");

// "mtdp" flag of a file this reader refuses.
inline constexpr uint16_t kPageTableRefused = 0x4000;

// Limits for what a file may make the reader hold: far above any real score.
inline constexpr uint32_t kMaxPageBytes = 64u * 1024 * 1024;
inline constexpr uint64_t kMaxTotalPageBytes = 512ull * 1024 * 1024;

// The program's text for a read result ("" for success; nullptr when the
// string table has none).
const char* MtdReadMessage(int code);

// The "mtdp" record, fields in host order.
struct PageTableHeader {
    uint8_t majorVersion = 0; // '0'
    uint8_t minorVersion = 0; // '1'
    uint8_t reserved[2] = {};
    uint16_t pageCount = 0;
    uint16_t flags = 0;
};

// The "pgin" record, fields in host order.
struct PageInfo {
    uint32_t pageHeight = 0; // twips
    uint32_t pageWidth = 0;  // twips
    uint16_t reserved[2] = {};
    uint16_t areaLeft = 0;
    uint16_t areaTop = 0;
    uint16_t areaWidth = 0;
    uint16_t areaHeight = 0;
    int16_t firstPageNumber = 0;
    uint16_t reserved2 = 0;
};

// What a reader that reads a document while it downloads adds to the plain
// read. Each hook gets `context`; a hook that is null is not called.
struct MtdReadHooks {
    void* context = nullptr;
    // After the page table: nonzero refuses the file (the read then ends
    // with kMtdShortRead for 1, else kMtdBadPageTable).
    int (*pageTable)(void* context, uint16_t flags, uint32_t containerSize) = nullptr;
    // A score-data chunk ("mTMD" or "mTMX") when no model is read; the hook
    // reads or skips its body and answers 0 or a read code.
    int (*scoreData)(void* context, uint32_t size, ReadCallback read, void* readContext) = nullptr;
    // Each "mFNT" chunk; answers 0 or a read code.
    int (*embeddedFont)(void* context, uint32_t size, ReadCallback read, void* readContext) = nullptr;
};

class MtdFile : public CDigitalProduct {
public:
    // `progress`, when given, holds the address of the next page byte while
    // compressed pages are unpacked.
    explicit MtdFile(uint8_t** progress = nullptr);
    ~MtdFile();
    MtdFile(const MtdFile&) = delete;
    MtdFile& operator=(const MtdFile&) = delete;

    // Reads a whole score file. With `model` the score data is read into a new
    // model handed to the caller; without one the score-data chunks are skipped.
    // Returns one of the kMtd codes. What was read before a failure stays.
    int Read(ReadCallback read, void* context, ScoreModel** model = nullptr);
    // Reads with `hooks`. Page-describing chunks (page table, page size, fonts,
    // INFO) that come after the pages have begun are skipped, so that another
    // thread may draw the pages stored so far while the rest arrives.
    int Read(ReadCallback read, void* context, const MtdReadHooks& hooks);
    // Reads only what describes the score (page table, page size, fonts,
    // piece information) and passes over the pages and the score data: all a
    // library record needs. `firstPage` tells whether the pages begin with a
    // page; whether it unpacks is only known when the file is read whole.
    // Returns one of the kMtd codes, as Read would for the chunks read.
    int ReadDescription(ReadCallback read, void* context, bool* firstPage);

    // The page being unpacked or read right now: its index, the start of its
    // buffer (null when none) and the buffer's size. For the reading thread
    // only: the buffer moves while it grows.
    int PageInProgress(const uint8_t** start, size_t* size) const
    {
        *start = pageInProgress_;
        *size = pageInProgressSize_;
        return pageInProgressIndex_;
    }

    // Frees all contents and returns to the empty state.
    void Reset();

    // The stored page block and its size; nullptr and 0 for an index outside
    // the pages stored. A page counts as stored only once all its bytes are
    // in, so another thread may ask while the file is being read.
    const uint8_t* GetPage(int index, int32_t* size = nullptr) const;
    // Number of pages stored.
    int PageCount() const { return pagesStored_.load(std::memory_order_acquire); }
    // Number of page slots the file's page table declares.
    int PageSlotCount() const { return static_cast<int>(pages_.size()); }

    // Font description of `index`; entry 0 for an index outside the records,
    // a blank description when the file has none.
    const FontDescription& GetFont(int index) const;
    int FontCount() const { return static_cast<int>(descriptions_.size()); }
    const FontTable& Fonts() const { return fonts_; }
    // Turns the font records into descriptions again (after fonts were installed).
    int BuildFontTable();
    // Next font after `after` marked for testing whose face is not usable; -1 when none.
    int NextMissingFont(std::string* face, int after);

    // Where face usability is asked; the system's unless a test sets its own.
    void SetFontAvailability(FontAvailability* fonts) { fontAvailability_ = fonts; }

    // 0 "RIFF", 1 "RIFX", -1 before or after a failed header.
    int ByteOrder() const { return byteOrder_; }
    uint32_t GetPageHeight() const { return pageInfo_.pageHeight; }
    uint32_t GetPageWidth() const { return pageInfo_.pageWidth; }
    uint16_t GetPageAreaLeft() const { return pageInfo_.areaLeft; }
    uint16_t GetPageAreaTop() const { return pageInfo_.areaTop; }
    uint16_t GetPageAreaWidth() const { return pageInfo_.areaWidth; }
    uint16_t GetPageAreaHeight() const { return pageInfo_.areaHeight; }
    int16_t GetFirstPageNumber() const { return pageInfo_.firstPageNumber; }
    const PageTableHeader& PageTable() const { return pageTable_; }
    const PageInfo& PageInformation() const { return pageInfo_; }

private:
    struct PageSlot {
        std::vector<uint8_t> data;
        bool filled = false;
    };

    int ReadWithHooks(ReadCallback read, void* context, ScoreModel** model, const MtdReadHooks* hooks,
                      bool* firstPage = nullptr);
    int ReadPageTable(uint32_t size, ReadCallback read, void* context);
    int ReadPageInfo(uint32_t size, ReadCallback read, void* context);
    int ReadFontRecords(uint32_t size, ReadCallback read, void* context);
    int ReadPages(uint32_t size, ReadCallback read, void* context);
    int FindFirstPage(uint32_t size, ReadCallback read, void* context, bool* firstPage);
    int ReadCompressedScoreData(uint32_t size, ReadCallback read, void* context, ScoreModel** model);
    int StorePage(uint32_t size, ReadCallback read, void* context);
    void DropContents();

    uint8_t** progress_ = nullptr;
    int byteOrder_ = -1;
    PageTableHeader pageTable_;
    PageInfo pageInfo_;
    std::vector<PageSlot> pages_;
    std::atomic<int> pagesStored_{0};
    const uint8_t* pageInProgress_ = nullptr;
    size_t pageInProgressSize_ = 0;
    int pageInProgressIndex_ = -1;
    uint64_t pageBytes_ = 0;
    FontTable fonts_;
    bool haveFontTable_ = false;
    std::vector<FontDescription> descriptions_;
    FontAvailability* fontAvailability_ = nullptr;
};

} // namespace score
