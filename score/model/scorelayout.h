// The score's layout tree: pages, systems, staves, measures, elements and
// notes, each with its rectangle in twips and a pointer to its parent, plus
// the per-page chord boxes, hot spots, staff signs and lyric boxes.
#pragma once

#include <cstdint>

namespace score {

class ScoreModel;
struct SystemRecord;
struct StaffRecord;
struct LayoutMeasure;
struct ElementRecord;

// Levels of the layout tree.
inline constexpr int kLevelPage = 0;
inline constexpr int kLevelSystem = 1;
inline constexpr int kLevelStaff = 2;
inline constexpr int kLevelMeasure = 3;
inline constexpr int kLevelElement = 4;
inline constexpr int kLevelNote = 5;

// Twips from the page's top-left corner, y growing downward.
struct Rect16 {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;

    bool operator==(const Rect16&) const = default;
};

struct ChordBox {
    Rect16 rect;
    int16_t chordNumber = 0; // 1-based into the chord symbols; 0 none
    uint8_t pageIndex = 0;
};

struct Hotspot {
    Rect16 rect;
    uint16_t definitionIndex = 0; // into the hot-spot definitions
};

// A clef (kind below 224: low 4 bits the clef type, bit 4 drawn below the
// staff) or a key signature (224 and above: kind & 31 = count + 10 x type).
struct StaffSign {
    Rect16 rect;
    uint8_t kind = 0;
};

struct LyricBox {
    Rect16 rect;
};

// Level 5.
struct NoteRecord {
    Rect16 rect;
    ElementRecord* parent = nullptr;
    int16_t noteValueIndex = 0; // into the note values; always in range or 0
    uint8_t accentLevel = 0;
};

// Level 4.
struct ElementRecord {
    Rect16 rect;
    LayoutMeasure* parent = nullptr;
    uint8_t noteCount = 0;
    NoteRecord* notes = nullptr;
    Rect16 noteRange;
    // One box per verse of the measure (parent->verseCount), or none.
    LyricBox* lyricBoxes = nullptr;
    uint8_t indexInMeasure = 0;
    uint8_t tempoBeatUnit = 0; // written by the tempo marks
    uint8_t tempo = 0;
    int16_t chordNumber = 0; // written when the event table is built
};

// Level 3.
struct LayoutMeasure {
    Rect16 rect;
    StaffRecord* parent = nullptr;
    uint8_t elementCount = 0;
    ElementRecord* elements = nullptr;
    Rect16 hitRect; // left, lines top, right, lines bottom
    int16_t measureNumber = 0;
    uint8_t indexInStaff = 0;
    uint8_t verseCount = 0;
};

// Level 2.
struct StaffRecord {
    Rect16 rect;
    SystemRecord* parent = nullptr;
    uint16_t measureCount = 0;
    LayoutMeasure* measures = nullptr;
    Rect16 lines;
    uint16_t partNumber = 0; // 1-based; 0 none
    uint8_t indexInSystem = 0;
    int32_t topTrim = 0;
    int32_t bottomTrim = 0;
    int32_t upperBound = 0;
    int32_t lowerBound = 0;
};

// Level 1.
struct SystemRecord {
    Rect16 rect;
    struct PageRecord* parent = nullptr;
    uint16_t staffCount = 0;
    StaffRecord* staves = nullptr;
    Rect16 inner; // inner left, first staff's lines top, inner right, last staff's lines bottom
    uint8_t indexInPage = 0;
    int32_t topTrim = 0;    // of the first staff
    int32_t bottomTrim = 0; // of the last staff
};

// Level 0.
struct PageRecord {
    Rect16 rect;
    ScoreModel* parent = nullptr;
    uint16_t systemCount = 0;
    SystemRecord* systems = nullptr;
    int32_t valueP = 0;
    int32_t valueQ = 0;
    uint8_t pageIndex = 0;
    uint16_t chordBoxCount = 0;
    ChordBox* chordBoxes = nullptr;
    uint16_t hotspotCount = 0;
    Hotspot* hotspots = nullptr;
    uint32_t noteCount = 0;
    NoteRecord* firstNote = nullptr;
    uint16_t signCount = 0;
    StaffSign* firstSign = nullptr;
};

} // namespace score
