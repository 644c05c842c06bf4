// Writes RIFF and RIFX score containers: chunks with filler bytes and "LIST",
// and a whole score ("mtdp", "pgin", "mfnt", "INFO", "mtdP" pages, score data)
// from a description, with switches for the damaged variants tests need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mtdwriter {

enum class ByteOrder { kRiff, kRifx };

// Appends integers in a container's byte order.
class ByteSink {
public:
    explicit ByteSink(ByteOrder order) : order_(order) { }
    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void Tag(std::string_view tag); // exactly four bytes, padded with spaces
    void Append(const std::vector<uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void Append(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    ByteOrder order_;
    std::vector<uint8_t> bytes_;
};

// One chunk as it goes into the file. The size field normally holds the data's
// size (plus 4 for a "LIST"); damage switches can make it lie.
struct Chunk {
    std::string tag; // four bytes; any bytes for bad-tag tests
    std::vector<uint8_t> data;
    std::optional<std::string> listType; // written as "LIST" followed by this type
    std::optional<uint32_t> declaredSize; // the size field, when it must not tell the truth
    bool filler = true; // a filler byte after odd-sized data
    uint8_t fillerByte = 0;

    static Chunk Make(std::string_view tag, std::vector<uint8_t> data);
    static Chunk Text(std::string_view tag, std::string_view text);
};

// Serialises a sequence of chunks (the data of a container, or of a chunk holding sub-chunks).
std::vector<uint8_t> WriteChunks(const std::vector<Chunk>& chunks, ByteOrder order);

struct ContainerHeader {
    ByteOrder order = ByteOrder::kRiff;
    std::optional<std::string> magic; // "RIFF"/"RIFX" by the order unless set
    std::string formType = "MTDF";
    std::optional<uint32_t> declaredSize; // the container size field, when it must lie
};

std::vector<uint8_t> WriteContainer(const ContainerHeader& header, const std::vector<Chunk>& chunks);

// ---------------------------------------------------------------------------
// A whole score.

struct FontSpec {
    std::string face;
    uint8_t charset = 0; // bits 0-5 charset code, bit 6 test, bit 7 missing
    uint8_t pitchFamily = 0;
    uint16_t leading = 0; // the record's first, uninterpreted field
    uint8_t reserved = 0;
    std::optional<uint8_t> declaredNameLength; // a name length that lies
};

struct InfoEntry {
    std::string tag; // e.g. "INAM"
    std::string text; // the bytes as stored (Windows-1252), no terminator added
};

struct PageSpec {
    std::vector<uint8_t> code; // the page's drawing code
    bool compressed = true; // "mtdc" (a member of the file's one stream) or "mtdd"
};

// Switches for damaged variants. Every switch is off by default.
struct Damage {
    std::optional<uint32_t> containerSize; // lying container size
    std::optional<std::string> magic; // e.g. "RIFQ"
    std::optional<std::string> formType; // e.g. "WAVE"
    std::optional<size_t> truncateTo; // cut the finished file after this many bytes
    std::vector<std::string> omitChunks; // top-level tags left out, e.g. "mtdP"
    std::vector<std::pair<std::string, uint32_t>> chunkSizes; // top-level tag -> lying size field
    std::vector<std::pair<std::string, std::string>> renameChunks; // top-level tag -> written tag
    bool noEndCode = false; // the compressed pages end without the end code
    bool noScoreDataEndCode = false; // the same for "mTMX"
    std::optional<uint32_t> announcedPageSize; // every compressed page announces this size
    std::optional<uint32_t> announcedScoreDataSize;
    std::optional<uint8_t> fontRecordSize; // "mfnt" record size byte other than 6
    std::optional<uint8_t> fontCount; // "mfnt" count byte that lies
    std::optional<size_t> pginSize; // "pgin" cut to this many bytes
    std::optional<size_t> mtdpSize; // "mtdp" cut to this many bytes
    bool noFiller = false; // odd-sized chunks without their filler byte
    std::vector<uint8_t> infoTrailer; // stray bytes at the end of "INFO"'s data
    std::vector<uint8_t> pagesTrailer; // stray bytes at the end of "mtdP"'s data
    std::vector<uint8_t> fileTrailer; // bytes after the container's end
};

struct ScoreSpec {
    ByteOrder order = ByteOrder::kRiff;
    char majorVersion = '0';
    char minorVersion = '1';
    std::optional<uint16_t> pageSlots; // the page count of "mtdp"; the number of pages by default
    uint16_t flags = 0;
    uint32_t pageHeight = 15840; // twips (11 in)
    uint32_t pageWidth = 12240; // twips (8.5 in)
    uint16_t areaLeft = 720, areaTop = 720, areaWidth = 10800, areaHeight = 14400;
    int16_t firstPageNumber = 1; // "pgin" offset 20
    std::vector<FontSpec> fonts;
    std::vector<InfoEntry> info;
    bool infoAsList = true; // "LIST" of type "INFO", or a plain "INFO" chunk
    std::vector<PageSpec> pages;
    bool longSizeWords = false; // both size words on every compressed member
    std::optional<std::vector<uint8_t>> scoreData;
    bool scoreDataCompressed = false; // "mTMX" instead of "mTMD"
    std::vector<std::pair<size_t, Chunk>> extraChunks; // inserted before the top-level chunk of that index
    Damage damage;
};

// The top-level chunks of a score, in file order, before the container is made.
std::vector<Chunk> BuildScoreChunks(const ScoreSpec& spec);
// The whole file.
std::vector<uint8_t> WriteScoreFile(const ScoreSpec& spec);

// Chunk payloads, for tests that assemble their own files.
std::vector<uint8_t> MakeMtdp(const ScoreSpec& spec);
std::vector<uint8_t> MakePgin(const ScoreSpec& spec);
std::vector<uint8_t> MakeMfnt(const ScoreSpec& spec);
std::vector<uint8_t> MakeInfo(const std::vector<InfoEntry>& entries, ByteOrder order);

// A small valid score: two fonts, a title, `pageCount` pages of drawing code.
ScoreSpec MakeExampleScore(int pageCount = 2, bool compressed = true);

// Writes bytes to a file; false on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace mtdwriter
