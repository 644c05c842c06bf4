// The score model read from a score file's score data: the layout tree and
// the musical tables (parts, note values, timing, dynamics, chords, lyrics,
// sections, hot spots) that playback and the view work on.
#pragma once

#include "score/file/chunkio.h"
#include "score/model/scorelayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace score {

// Results of ReadScoreData (the score file reader's codes).
inline constexpr int kScoreDataOk = 0;
inline constexpr int kScoreDataShortRead = -2;   // a sub-chunk or record shorter than it declares
inline constexpr int kScoreDataNoMemory = -3;
inline constexpr int kScoreDataNewerFormat = -4; // a format major version above 0
inline constexpr int kScoreDataMissing = 5;      // records missing or a reference outside its table
inline constexpr int kScoreDataDamaged = 8;      // bytes left over, a value too large, or a count cut

// Most strings of a chord or pitches of a tuning a model keeps.
inline constexpr int kMaxStrings = 12;
// Voice and lyric-line masks are 32 bits: parts and lines beyond get mask 0.
inline constexpr int kMaskBits = 32;
// The score data's sub-chunks, in the order the reader searches them.
inline constexpr uint32_t kScoreDataTags[] = {
    MakeTag("mmpv"), MakeTag("mmpd"), MakeTag("mmmd"), MakeTag("mmnd"), MakeTag("mmhd"),
    MakeTag("mmcd"), MakeTag("mmbd"), MakeTag("mmsd"), MakeTag("mmpt"), MakeTag("mmet"),
    MakeTag("mmld"), MakeTag("mmel"), MakeTag("mmas"), MakeTag("mmtd"), MakeTag("mmtv"), 0};

// Bit i of a 32-bit mask, 0 for an index the mask cannot hold.
constexpr uint32_t MaskBit(int index)
{
    return index >= 0 && index < kMaskBits ? uint32_t{1} << index : 0;
}

struct SectionEntry {
    uint8_t start[5] = {}; // page, system, staff, measure, element, each relative to its parent
    uint8_t end[5] = {};
    uint8_t kind = 0;      // 0 first group, 1 second group
    std::string name;
};

struct NoteShape {
    uint8_t valueKind = 0; // 1 whole, 2 half, 3 quarter, ...
    uint8_t headKind = 0;  // 0 normal; 6 and 13 unpitched; 11 rhythm only
    uint16_t width = 0;    // twips
    uint16_t height = 0;
};

struct NoteValue {
    uint16_t duration = 0;   // ticks, 48 per quarter note
    uint16_t shapeIndex = 0; // into the note shapes; in range or 0
    uint8_t flags = 0;       // bits 0-2 letter, bit 3 tied, bits 4-7 accidental kind
    uint8_t pitch = 0;       // MIDI note; 0 a rest
};

struct HotspotDef {
    uint8_t subKind = 0;
    uint8_t actionKind = 0; // 1 to 4
    int16_t value = 0;
    int32_t width = 0;      // twips
    int32_t height = 0;
};

struct ChordString {
    uint8_t string = 0;
    uint8_t muted = 0;
    uint8_t fret = 0;
    uint8_t finger = 0;
    uint8_t pitch = 0;
};

struct ChordSymbol {
    std::string name;
    uint8_t root = 0;
    uint8_t rootKind = 0;
    uint8_t bass = 0;
    uint8_t bassKind = 0;
    uint8_t stringCount = 0; // at most kMaxStrings
    ChordString strings[kMaxStrings];
};

// Elements of one part at one layout level, in playing order.
struct ElementRun {
    uint32_t measureIndex = 0;     // when given
    uint16_t firstElement = 0;     // index into the records of the run's level
    uint16_t elementCount = 0;
    uint8_t level = 0;             // 0 to 5
    bool measureIndexGiven = false;
};

struct PartEntry {
    std::vector<ElementRun> runs;
    uint16_t valueA = 0;
    uint16_t valueB = 0;
    uint8_t valueE = 0;
    uint8_t staffPairRole = 0;     // 2 first of a pair, 1 second, 3 left out unless inverted
    uint8_t previewPart = 0;       // 1-based; 0 none
    uint8_t firstTimingSource = 0; // 0 keep the context's; else an index into the timing sources
};

struct Tuning {
    uint16_t key = 0; // 1-based number of the part it tunes
    uint16_t stringCount = 0; // at most kMaxStrings
    uint16_t pitches[kMaxStrings] = {};
};

// An entry of the part menu or the lyric-line menu.
struct MenuEntry {
    std::string name;
    uint32_t mask = 0;
};

struct DynamicsItem {
    uint32_t measureIndex = 0;
    uint8_t level = 0; // a MIDI velocity
};

struct DynamicsList {
    uint32_t voiceMask = 0;
    std::vector<DynamicsItem> items;
};

// In the tempo list start and end are measure indexes, first the beat unit
// and last the tempo; elsewhere times and the velocities at both ends.
struct RampItem {
    uint32_t start = 0;
    uint32_t end = 0;
    uint8_t first = 0;
    uint8_t last = 0;
};

struct RampList {
    uint32_t voiceMask = 0;
    std::vector<RampItem> items;
};

struct LyricLine {
    std::string name;
    std::string text; // the syllable stream
};

// One rendering the score can follow: the MIDI rendering or a recording.
struct TimingSource {
    uint8_t kind = 0;          // 1 audio CD
    uint8_t column = 0;        // measure-start column; in range or 0
    uint8_t secondValue = 0;
    int16_t transposition = 0; // semitones subtracted from every pitch
    int32_t offset = 0;        // added to every column time
    int16_t valueC = 0;
    int16_t valueD = 0;
    uint32_t recordingIdentity = 0;
    bool hasFirstText = false;
    std::string firstText;
    bool hasSecondText = false;
    std::string secondText;
    uint8_t sourceValue = 0;
};

struct MeasureRecord {
    uint32_t length = 0; // ticks
    uint32_t flags = 0;  // voice mask of the parts with material
    uint32_t lyricStopMask = 0;
    uint32_t leftOutMask = 0;
    uint32_t lyricMaskB = 0;
    uint32_t lyricMaskA = 0;
    uint8_t rangeMark = 1;
    uint8_t verse = 1;
    int16_t chordNumber = 0;             // 1-based; 0 or negative: the earlier chord continues
    uint16_t chordBox = 0;               // into the chord boxes; in range or 0
    uint16_t firstIntermediatePoint = 0; // 1-based; 0 none
};

// A chord change inside a measure.
struct IntermediatePoint {
    uint32_t time = 0;
    uint16_t value = 0;
    uint16_t chordBox = 0;
};

struct MeasureTable {
    uint32_t endTime = 0; // end of the last measure on the first column's scale
    uint32_t valueW = 0;
    uint8_t valueX = 0;
    uint8_t valueY = 0;
    uint8_t valueZ = 0;
    std::vector<MeasureRecord> measures;
    // columns[c][m]: start of measure m on column c's scale.
    std::vector<std::vector<uint32_t>> columns;
    std::vector<IntermediatePoint> intermediatePoints;
};

// Working tables that the score services keep inside a model (event table,
// lyric text, stored user regions); released with the model.
class ScoreModelExtension {
public:
    virtual ~ScoreModelExtension() = default;
};

// Owns every table; records of the layout tree point into its arrays, so a
// model never moves or copies.
class ScoreModel {
public:
    ScoreModel() = default;
    ScoreModel(const ScoreModel&) = delete;
    ScoreModel& operator=(const ScoreModel&) = delete;

    // Layout tree: the records of all pages back to back in page order.
    std::vector<PageRecord> pages;
    std::vector<SystemRecord> systems;
    std::vector<StaffRecord> staves;
    std::vector<LayoutMeasure> layoutMeasures;
    std::vector<ElementRecord> elements;
    std::vector<NoteRecord> notes;
    std::vector<ChordBox> chordBoxes;
    std::vector<Hotspot> hotspots;
    std::vector<StaffSign> staffSigns;
    std::vector<LyricBox> lyricBoxes;
    int16_t lyricLineHeight = 0; // twips

    // Parts and their instruments.
    std::vector<PartEntry> parts;
    std::vector<std::string> partNames; // the names block, in order
    uint8_t noteFlag = 0;
    uint8_t chordFlag = 0;
    std::vector<uint16_t> programs;     // General MIDI program per part; 128 percussion
    std::vector<Tuning> tunings;
    // Two menus: row 0 the parts (entry 0 "All"), row 1 the lyric lines.
    std::vector<MenuEntry> partMenu;
    std::vector<MenuEntry> lyricLineMenu;

    std::vector<LyricLine> lyricLines;

    MeasureTable measureTable;

    std::vector<SectionEntry> sections;
    int firstRegionId = 0; // the number of section entries read

    uint8_t largestStringCount = 0;
    std::vector<ChordSymbol> chords;

    std::vector<HotspotDef> hotspotDefs;
    std::vector<NoteShape> noteShapes;
    std::vector<NoteValue> noteValues;

    std::vector<TimingSource> timingSources;

    std::vector<DynamicsList> dynamicsLists;
    std::vector<RampList> rampLists;
    int tempoListIndex = -1; // the ramp list with mask 0, or -1

    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;

    std::unique_ptr<ScoreModelExtension> extension;

    const RampList* TempoList() const
    {
        return tempoListIndex >= 0 ? &rampLists[static_cast<size_t>(tempoListIndex)] : nullptr;
    }
};

// Reads `size` bytes of score data through `read` into a new model handed to
// the caller through `out`. Returns 0, a negative error (no model then, and
// exactly `size` bytes consumed) or a positive damage result with the model.
int ReadScoreData(uint32_t size, int byteOrder, ReadCallback read, void* context, ScoreModel** out);

// Frees a model made by ReadScoreData (none is fine).
void FreeScoreModel(ScoreModel* model);

// Called by FreeScoreModel before a model goes, so that whoever keeps a
// current context over it can drop that context. Gives the hook it replaces,
// so that one set for a while can be put back.
using ScoreModelReleaseHook = void (*)(ScoreModel* model);
ScoreModelReleaseHook SetScoreModelReleaseHook(ScoreModelReleaseHook hook);

} // namespace score
