// Score container writer.
#include "tools/writer/container_writer.h"

#include <algorithm>
#include <fstream>

#include "tools/writer/lz_compressor.h"
#include "tools/writer/sample_pages.h"

namespace mtdwriter {

namespace {

// Linear search; an empty list never matches, and repeated names change nothing.
bool Contains(const std::vector<std::string>& tags, const std::string& tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Returns the value of the first pair whose key equals tag, so with repeated keys the earlier
// entry wins. It returns nullptr when nothing matches, and callers then leave the chunk as it is.
template <typename Value>
const Value* Lookup(const std::vector<std::pair<std::string, Value>>& table, const std::string& tag)
{
    for (const auto& [key, value] : table) {
        if (key == tag)
            return &value;
    }
    return nullptr;
}

} // namespace

// kRiff writes the low byte first (0x1234 becomes 34 12). Any other order writes the high byte
// first (12 34).
void ByteSink::U16(uint16_t value)
{
    if (order_ == ByteOrder::kRiff) {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    } else {
        U8(static_cast<uint8_t>(value >> 8));
        U8(static_cast<uint8_t>(value));
    }
}

// Built from two U16 calls, so the halves follow the same order: 0x11223344 becomes 44 33 22 11
// for kRiff and 11 22 33 44 otherwise.
void ByteSink::U32(uint32_t value)
{
    if (order_ == ByteOrder::kRiff) {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    } else {
        U16(static_cast<uint16_t>(value >> 16));
        U16(static_cast<uint16_t>(value));
    }
}

// Shorter tags are padded with spaces and longer ones cut to four bytes, so each tag field has a
// fixed width: "ab" becomes "ab  ".
void ByteSink::Tag(std::string_view tag)
{
    for (size_t i = 0; i < 4; ++i)
        U8(i < tag.size() ? static_cast<uint8_t>(tag[i]) : ' ');
}

Chunk Chunk::Make(std::string_view tag, std::vector<uint8_t> data)
{
    Chunk chunk;
    chunk.tag = std::string(tag);
    chunk.data = std::move(data);
    return chunk;
}

Chunk Chunk::Text(std::string_view tag, std::string_view text)
{
    return Make(tag, std::vector<uint8_t>(text.begin(), text.end()));
}

// Each chunk is written as tag, size and data. A chunk with listType is written as "LIST", then
// the size, then the type. declaredSize replaces only the size field; the data is still written in
// full.
std::vector<uint8_t> WriteChunks(const std::vector<Chunk>& chunks, ByteOrder order)
{
    ByteSink sink(order);
    for (const Chunk& chunk : chunks) {
        uint32_t size = static_cast<uint32_t>(chunk.data.size());
        if (chunk.listType) {
            sink.Tag("LIST");
            // The list type counts as data, so a LIST holding 10 bytes declares 14.
            sink.U32(chunk.declaredSize.value_or(size + 4));
            sink.Tag(*chunk.listType);
        } else {
            sink.Tag(chunk.tag);
            sink.U32(chunk.declaredSize.value_or(size));
        }
        // The parity tested below is that of everything written so far, not of this chunk's data
        // alone. The two agree only while every earlier chunk ended at an even length.
        sink.Append(chunk.data);
        // The filler keeps the next header at an even position.
        if (chunk.filler && (sink.Bytes().size() & 1) != 0)
            sink.U8(chunk.fillerByte);
    }
    return sink.Take();
}

// The chunks are serialised first so that the size field can count them: body size plus 4 for the
// form type. A 100-byte body gives 104.
std::vector<uint8_t> WriteContainer(const ContainerHeader& header, const std::vector<Chunk>& chunks)
{
    std::vector<uint8_t> body = WriteChunks(chunks, header.order);
    ByteSink sink(header.order);
    // header.magic wins when set; otherwise the byte order picks "RIFF" or "RIFX".
    sink.Tag(header.magic.value_or(header.order == ByteOrder::kRiff ? "RIFF" : "RIFX"));
    sink.U32(header.declaredSize.value_or(static_cast<uint32_t>(body.size() + 4)));
    sink.Tag(header.formType);
    sink.Append(body);
    return sink.Take();
}

// Eight bytes: the two version characters, a zero word, the page count and the flags. The page
// count is pages.size() narrowed to 16 bits unless pageSlots replaces it.
std::vector<uint8_t> MakeMtdp(const ScoreSpec& spec)
{
    ByteSink sink(spec.order);
    sink.U8(static_cast<uint8_t>(spec.majorVersion));
    sink.U8(static_cast<uint8_t>(spec.minorVersion));
    sink.U16(0);
    sink.U16(spec.pageSlots.value_or(static_cast<uint16_t>(spec.pages.size())));
    sink.U16(spec.flags);
    return sink.Take();
}

// Twenty-four bytes: two 32-bit page sizes, two zero words, the four area words, the first page
// number and a zero word. The signed page number is cast to 16 bits, so -1 is written as 0xFFFF.
std::vector<uint8_t> MakePgin(const ScoreSpec& spec)
{
    ByteSink sink(spec.order);
    sink.U32(spec.pageHeight);
    sink.U32(spec.pageWidth);
    sink.U16(0);
    sink.U16(0);
    sink.U16(spec.areaLeft);
    sink.U16(spec.areaTop);
    sink.U16(spec.areaWidth);
    sink.U16(spec.areaHeight);
    sink.U16(static_cast<uint16_t>(spec.firstPageNumber));
    sink.U16(0);
    return sink.Take();
}

// A count byte and a record-size byte come first, then one six-byte record per font, then all face
// names back to back without separators. Each name's length exists only in its record, and names
// longer than 255 bytes are cut to 255 to match that byte.
std::vector<uint8_t> MakeMfnt(const ScoreSpec& spec)
{
    ByteSink sink(spec.order);
    sink.U8(spec.damage.fontCount.value_or(static_cast<uint8_t>(spec.fonts.size())));
    sink.U8(spec.damage.fontRecordSize.value_or(6));
    for (const FontSpec& font : spec.fonts) {
        sink.U16(font.leading);
        sink.U8(font.declaredNameLength.value_or(static_cast<uint8_t>(std::min<size_t>(font.face.size(), 255))));
        sink.U8(font.charset);
        sink.U8(font.reserved);
        sink.U8(font.pitchFamily);
    }
    for (const FontSpec& font : spec.fonts)
        sink.Append(std::string_view(font.face).substr(0, 255));
    return sink.Take();
}

// Each entry becomes its own sub-chunk with a filler byte, so a 13-byte text takes 22 bytes: 8
// header, 13 text, 1 filler.
std::vector<uint8_t> MakeInfo(const std::vector<InfoEntry>& entries, ByteOrder order)
{
    std::vector<Chunk> texts;
    for (const InfoEntry& entry : entries)
        texts.push_back(Chunk::Text(entry.tag, entry.text));
    return WriteChunks(texts, order);
}

// The order is mtdp, pgin, mfnt, an optional INFO, mtdP, then optional score data. After that,
// extras are inserted and the damage switches are applied to each top-level chunk by name.
std::vector<Chunk> BuildScoreChunks(const ScoreSpec& spec)
{
    const Damage& damage = spec.damage;
    std::vector<Chunk> chunks;

    std::vector<uint8_t> mtdp = MakeMtdp(spec);
    // Only shortens: min stops a larger mtdpSize from padding the payload with zeros.
    if (damage.mtdpSize)
        mtdp.resize(std::min(mtdp.size(), *damage.mtdpSize));
    chunks.push_back(Chunk::Make("mtdp", std::move(mtdp)));

    std::vector<uint8_t> pgin = MakePgin(spec);
    if (damage.pginSize)
        pgin.resize(std::min(pgin.size(), *damage.pginSize));
    chunks.push_back(Chunk::Make("pgin", std::move(pgin)));

    chunks.push_back(Chunk::Make("mfnt", MakeMfnt(spec)));

    // A trailer alone is enough to produce an INFO chunk, holding only the stray bytes.
    if (!spec.info.empty() || !damage.infoTrailer.empty()) {
        std::vector<uint8_t> info = MakeInfo(spec.info, spec.order);
        info.insert(info.end(), damage.infoTrailer.begin(), damage.infoTrailer.end());
        Chunk chunk = Chunk::Make("INFO", std::move(info));
        if (spec.infoAsList)
            chunk.listType = "INFO";
        chunks.push_back(std::move(chunk));
    }

    // Compressed pages form one stream; each "mtdc" holds one member and the last
    // one also holds the end code.
    LzCompressor compressor;
    // One set of options is shared by every compressed page, so announcedPageSize makes each of
    // them announce the same size.
    LzMemberOptions memberOptions;
    memberOptions.longSizeWord = spec.longSizeWords;
    if (damage.announcedPageSize) {
        memberOptions.overrideSize = true;
        memberOptions.announcedSize = *damage.announcedPageSize;
    }
    bool anyCompressed = false;
    for (const PageSpec& page : spec.pages) {
        if (!page.compressed)
            continue;
        compressor.AddMember(page.code, memberOptions);
        anyCompressed = true;
    }
    std::vector<std::vector<uint8_t>> members;
    // The loop below takes members in the order their pages were added, one per compressed page,
    // using the member counter.
    if (anyCompressed)
        members = compressor.FinishMembers(!damage.noEndCode, damage.noEndCode);
    std::vector<Chunk> pageChunks;
    size_t member = 0;
    for (const PageSpec& page : spec.pages) {
        if (page.compressed) {
            pageChunks.push_back(Chunk::Make("mtdc", std::move(members[member++])));
        } else {
            pageChunks.push_back(Chunk::Make("mtdd", page.code));
        }
    }
    // The pages become sub-chunks of "mtdP", and the trailer lands after the last page's filler
    // byte.
    std::vector<uint8_t> pages = WriteChunks(pageChunks, spec.order);
    pages.insert(pages.end(), damage.pagesTrailer.begin(), damage.pagesTrailer.end());
    chunks.push_back(Chunk::Make("mtdP", std::move(pages)));

    if (spec.scoreData) {
        if (spec.scoreDataCompressed) {
            LzCompressor scoreCompressor;
            LzMemberOptions options;
            options.longSizeWord = spec.longSizeWords;
            if (damage.announcedScoreDataSize) {
                options.overrideSize = true;
                options.announcedSize = *damage.announcedScoreDataSize;
            }
            scoreCompressor.AddMember(*spec.scoreData, options);
            chunks.push_back(Chunk::Make("mTMX", scoreCompressor.Finish(!damage.noScoreDataEndCode)));
        } else {
            chunks.push_back(Chunk::Make("mTMD", *spec.scoreData));
        }
    }

    // Extra chunks go in from the back so that the indexes refer to the chunks above.
    std::vector<std::pair<size_t, Chunk>> extras = spec.extraChunks;
    // Sorting by descending index means each insert happens after the positions that later inserts
    // use. Indexes {0, 2} on [mtdp, pgin, mfnt] give [X0, mtdp, pgin, X2, mfnt]. Extras sharing an
    // index end up in reverse spec order.
    std::stable_sort(extras.begin(), extras.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [index, chunk] : extras) {
        // An index past the end is clamped, which appends the chunk.
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(std::min(index, chunks.size())), chunk);
    }

    // The switches also reach inserted extras. A LIST is matched by its list type, so switches
    // name "INFO", never "LIST", and renaming looks up the name from before any rename.
    std::vector<Chunk> result;
    for (Chunk& chunk : chunks) {
        std::string name = chunk.listType ? *chunk.listType : chunk.tag;
        if (Contains(damage.omitChunks, name))
            continue;
        // Only the size field changes; the data stays as built.
        if (const uint32_t* size = Lookup(damage.chunkSizes, name))
            chunk.declaredSize = *size;
        if (const std::string* renamed = Lookup(damage.renameChunks, name)) {
            if (chunk.listType)
                chunk.listType = *renamed;
            else
                chunk.tag = *renamed;
        }
        // Only top-level chunks lose their filler; the sub-chunks inside INFO and mtdP were
        // already serialised with theirs.
        if (damage.noFiller)
            chunk.filler = false;
        result.push_back(std::move(chunk));
    }
    return result;
}

// Damage is applied in order: header fields, then the trailer after the container, then
// truncation, so truncateTo can cut into the trailer.
std::vector<uint8_t> WriteScoreFile(const ScoreSpec& spec)
{
    ContainerHeader header;
    header.order = spec.order;
    header.magic = spec.damage.magic;
    if (spec.damage.formType)
        header.formType = *spec.damage.formType;
    header.declaredSize = spec.damage.containerSize;
    std::vector<uint8_t> file = WriteContainer(header, BuildScoreChunks(spec));
    file.insert(file.end(), spec.damage.fileTrailer.begin(), spec.damage.fileTrailer.end());
    if (spec.damage.truncateTo)
        file.resize(std::min(file.size(), *spec.damage.truncateTo));
    return file;
}

ScoreSpec MakeExampleScore(int pageCount, bool compressed)
{
    ScoreSpec spec;
    spec.fonts = SampleFonts();
    spec.info = {{"INAM", "Example Piece"}, {"IART", "A. Composer"}};
    for (int i = 0; i < pageCount; ++i)
        spec.pages.push_back({MakeSamplePage(i, 4), compressed});
    return spec;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // trunc replaces an existing file rather than appending to it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write reports a failed write as false, in addition to a failed
    // open.
    return static_cast<bool>(out);
}

} // namespace mtdwriter
