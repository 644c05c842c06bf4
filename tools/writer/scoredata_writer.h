// Writes a score's score data (the contents of "mTMD", or of "mTMX" before
// compression) from a description in the model's own terms: rectangles and
// sizes in twips (multiples of 20), start times rather than differences,
// bottoms rather than heights. The writer works out lengths, totals, the
// points the file stores and the relative fields, and has switches for the
// damaged variants tests need.
#pragma once

#include "tools/writer/container_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mtdwriter {

struct SectionSpec {
    std::string name;
    uint8_t kind = 0; // 0 first group, 1 second group (written after all of the first)
    std::array<uint8_t, 5> start{};
    std::array<uint8_t, 5> end{};
};

struct NoteShapeSpec {
    uint8_t valueKind = 3;
    uint8_t headKind = 0;
    uint16_t width = 0; // twips
    uint16_t height = 0;
};

struct NoteValueSpec {
    uint16_t duration = 48;
    uint8_t flags = 0;
    uint8_t pitch = 60;
    uint16_t shapeIndex = 0;
};

struct HotspotDefSpec {
    uint8_t subKind = 0;
    uint8_t actionKind = 1;
    int16_t value = 0;
    uint32_t width = 0; // twips
    uint32_t height = 0;
};

struct ChordStringSpec {
    uint8_t string = 0;
    uint8_t muted = 0;
    uint8_t fret = 0;
    uint8_t finger = 0;
    uint8_t pitch = 0;
};

struct ChordSpec {
    std::string name;
    uint8_t root = 0;
    uint8_t rootKind = 0;
    uint8_t bass = 0;
    uint8_t bassKind = 0;
    std::vector<ChordStringSpec> strings;
};

struct RunSpec {
    std::optional<uint32_t> measureIndex;
    uint16_t firstElement = 0;
    uint16_t elementCount = 0;
    uint8_t level = 4;
};

struct PartSpec {
    std::string name;
    std::optional<uint8_t> program; // one program record per part that has one, in order
    std::vector<RunSpec> runs;
    uint8_t valueA = 0;
    uint8_t valueB = 0;
    uint8_t valueE = 0;
    uint8_t staffPairRole = 0;
    uint8_t previewPart = 0;
    uint8_t firstTimingSource = 0;
    std::optional<uint8_t> nameIndex; // the part's own position by default
    std::vector<uint8_t> runTrailer; // stray bytes after the runs
    std::optional<uint16_t> announcedRuns;
};

struct TuningSpec {
    uint8_t key = 1;
    std::vector<uint8_t> pitches;
};

struct DynamicsItemSpec {
    uint32_t measureIndex = 0;
    uint8_t level = 0;
};

struct DynamicsListSpec {
    uint16_t voiceMask = 0;
    std::vector<DynamicsItemSpec> items;
    std::optional<uint16_t> announcedItems;
    std::vector<uint8_t> trailer;
};

struct RampItemSpec {
    uint32_t start = 0;
    uint32_t end = 0;
    uint8_t first = 0;
    uint8_t last = 0;
};

struct RampListSpec {
    uint16_t voiceMask = 0;
    std::vector<RampItemSpec> items;
    std::optional<uint16_t> announcedItems;
    std::vector<uint8_t> trailer;
};

struct LyricLineSpec {
    std::string name;
    std::string text;
};

struct TimingSourceSpec {
    uint8_t kind = 0;
    uint8_t sourceValue = 0;
    uint8_t column = 0;
    uint8_t secondValue = 0;
    int8_t transposition = 0;
    uint32_t recordingIdentity = 0;
    int16_t offset = 0;
    int16_t valueC = 0;
    int16_t valueD = 0;
    std::optional<std::string> firstText;
    std::optional<std::string> secondText;
};

struct MeasureSpec {
    uint32_t length = 192;
    uint32_t flags = 0; // voice mask of the parts with material
    bool empty = false; // written with the empty-measure mark and no masks
    uint32_t lyricStopMask = 0;
    uint32_t leftOutMask = 0;
    uint32_t lyricMaskB = 0;
    uint32_t lyricMaskA = 0;
    std::optional<int16_t> chordNumber; // with the chord bit: chord number and box follow
    uint16_t chordBox = 0;
};

struct RangeSpec {
    int16_t first = 0;
    int16_t last = 0;
    uint8_t mark = 1;
    uint8_t verse = 1;
};

struct IntermediatePointSpec {
    uint32_t time = 0;
    uint16_t value = 0;
    uint16_t chordBox = 0;
};

struct MeasureTableSpec {
    uint8_t valueX = 0;
    uint8_t valueY = 0;
    uint8_t valueZ = 0;
    uint32_t endTime = 0;
    uint32_t valueW = 0;
    std::vector<MeasureSpec> measures;
    // columns[c][m]: start time of measure m; written as differences with
    // one running total carried through all columns.
    std::vector<std::vector<uint32_t>> columns;
    std::vector<RangeSpec> ranges;
    uint8_t chordBit = 0; // 0: no chord numbers
    std::vector<IntermediatePointSpec> points;
    std::optional<uint32_t> announcedMeasures;
    std::optional<uint32_t> announcedColumns;
    std::optional<uint32_t> announcedPoints;
    std::optional<size_t> blockCutTo; // the block ends after this many bytes (its length says so)
    std::vector<uint8_t> trailer; // stray bytes at the end of the block
};

// The layout tree, in twips.
struct LayoutNoteSpec {
    uint32_t y = 0; // below the staff's top
    int16_t value = 0; // note value index
};

struct DisplacementSpec {
    uint8_t note = 0;
    uint32_t x = 0; // from the element's left
};

struct ElementSpec {
    uint32_t column = 0; // note column, from the element's left
    uint32_t width = 0;
    std::vector<LayoutNoteSpec> notes;
    std::vector<DisplacementSpec> displaced;
    bool lyricBoxes = false;
};

struct LayoutMeasureSpec {
    uint32_t width = 0;
    std::vector<ElementSpec> elements;
    bool extended = false; // verse count and lyric base follow
    uint8_t verseCount = 0;
    uint32_t lyricBase = 0; // below the staff's lines bottom
};

struct StaffSignSpec {
    uint32_t left = 0;
    uint32_t right = 0;
    uint8_t kind = 0;
};

struct StaffSpec {
    uint32_t linesTop = 0;
    uint32_t linesBottom = 0;
    uint32_t top = 0;
    uint32_t bottom = 0;
    uint32_t topTrim = 0;
    uint32_t bottomTrim = 0;
    uint32_t upperBound = 0;
    uint32_t lowerBound = 0;
    uint8_t partNumber = 1;
    uint32_t firstMeasureOffset = 0;
    std::vector<StaffSignSpec> signs;
    std::vector<LayoutMeasureSpec> measures;
};

struct SystemSpec {
    uint32_t innerLeft = 0;
    uint32_t innerRight = 0;
    uint32_t left = 0;
    uint32_t right = 0;
    std::vector<StaffSpec> staves;
    std::vector<uint8_t> trailer; // stray bytes after the staves
    std::optional<uint16_t> declaredLength; // a length field that lies
};

struct ChordBoxSpec {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int16_t chordNumber = 0;
};

struct HotspotSpec {
    uint16_t definition = 0;
    uint32_t x = 0;
    uint32_t y = 0;
};

struct AccentGroupSpec {
    uint8_t level = 0;
    std::vector<uint32_t> notes; // counted from the page's first note
};

struct LayoutPageSpec {
    int32_t valueP = 0; // twips
    int32_t valueQ = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    std::vector<SystemSpec> systems;
    std::vector<ChordBoxSpec> chordBoxes;
    std::vector<HotspotSpec> hotspots;
    std::vector<AccentGroupSpec> accents;
    std::optional<uint8_t> announcedChordBoxes;
    std::optional<uint8_t> announcedHotspots;
    bool omitHotspotBlock = false; // block length 0 whatever the count
};

// Totals of the "mmbd" header; each is worked out from the pages unless set.
struct LayoutTotals {
    std::optional<int16_t> systems, staves, signs, measures, elements;
    std::optional<int32_t> notes;
    std::optional<int16_t> chordBoxes, hotspots, lyricBoxes;
};

struct LayoutSpec {
    int16_t lyricLineHeight = 240;
    int16_t firstMeasureNumber = 1;
    std::vector<LayoutPageSpec> pages;
    LayoutTotals totals;
    uint8_t pageRecordLength = 19;
    uint8_t headerLength = 27;
};

// A change to a finished sub-chunk's bytes, for damaged variants.
struct SubChunkPatch {
    std::string tag;
    size_t offset = 0;
    std::vector<uint8_t> bytes; // written over the data from offset (the data grows when needed)
};

struct ScoreDataSpec {
    std::optional<std::array<uint8_t, 2>> version; // "mmpv" major, minor
    std::vector<SectionSpec> sections;
    std::vector<NoteShapeSpec> noteShapes;
    std::vector<NoteValueSpec> noteValues;
    std::vector<HotspotDefSpec> hotspotDefs;
    std::vector<ChordSpec> chords;
    bool chordLayoutFlag = true; // 5-byte chord entries; else packed 3-byte ones
    std::optional<LayoutSpec> layout;
    std::vector<PartSpec> parts;
    std::vector<TuningSpec> tunings;
    uint8_t partFlags = 0; // bit 0 note flag, bits 1-7 chord flag
    bool partFlagsByte = true; // header of 11 bytes with the flags, else 10 without
    std::vector<DynamicsListSpec> dynamics;
    std::vector<RampListSpec> ramps;
    std::vector<LyricLineSpec> lyricLines;
    std::vector<TimingSourceSpec> timingSources;
    std::optional<MeasureTableSpec> measureTable;

    // Damage switches.
    std::vector<SubChunkPatch> patches;
    std::vector<std::pair<std::string, size_t>> truncate; // sub-chunk tag -> data cut to this size
    std::vector<Chunk> extraSubChunks; // appended after the others
    std::vector<uint8_t> trailer; // stray bytes after the last sub-chunk
};

// The sub-chunks in the reader's order, each present when it has content.
std::vector<Chunk> BuildScoreDataChunks(const ScoreDataSpec& spec);
// The score data as "mTMD" holds it.
std::vector<uint8_t> WriteScoreData(const ScoreDataSpec& spec, ByteOrder order);
// One sub-chunk's data (patches and cuts applied), empty when the description has none.
std::vector<uint8_t> ScoreDataSubChunk(const ScoreDataSpec& spec, const std::string& tag);

} // namespace mtdwriter
