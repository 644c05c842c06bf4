// Score contexts: a range of the score restricted to a set of voices and tied
// to one timing source, the current context, and the event table (for every
// measure, the layout nodes that sound in it, in playing order) that cursors
// walk. Also the lyric text table built when a context becomes current.
#pragma once

#include "score/model/scoremodel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace score {

// Layout level of a chord-symbol or lyric item of the event table.
inline constexpr int kLevelSymbol = 98;
// Most user regions a model keeps.
inline constexpr int kMaxUserRegions = 255;

// Context kinds.
inline constexpr int kContextArea = 0;
inline constexpr int kContextWholeScore = 1;
inline constexpr int kContextSectionSecondGroup = 2;
inline constexpr int kContextSectionFirstGroup = 3;
inline constexpr int kContextWholeScoreAlias = 4;
inline constexpr int kContextUserRegion = 5;
inline constexpr int kContextHitRange = 6;

// A place in the layout: the node of each level 0 to 5 down to the position's
// own level, the deeper entries none.
struct ScorePosition {
    PageRecord* page = nullptr;
    SystemRecord* system = nullptr;
    StaffRecord* staff = nullptr;
    LayoutMeasure* measure = nullptr;
    ElementRecord* element = nullptr;
    NoteRecord* note = nullptr;

    // The node of `level` (0 to 5), or none.
    const void* Node(int level) const;
    bool operator==(const ScorePosition&) const = default;
};

// The position of `node` at `level` with all its ancestors.
ScorePosition PositionOf(const void* node, int level);

// Position accessors.
int PositionPage(const ScorePosition& position);           // page index, -1 without a page
int PositionSystemCount(const ScorePosition& position);    // systems on the page
int PositionSystemIndex(const ScorePosition& position);    // index of the system in its page
int PositionStaffCount(const ScorePosition& position);     // staves of the system
int PositionStaffIndex(const ScorePosition& position);
int PositionMeasureCount(const ScorePosition& position);   // measures of the staff
int PositionMeasureIndex(const ScorePosition& position);   // index of the measure in its staff
int PositionMeasureNumber(const ScorePosition& position);  // layout number, -1 without a measure
int PositionElementIndex(const ScorePosition& position);   // -1 without an element

struct EventItem {
    const void* node = nullptr; // a record of `level`; none for a time-point item
    Rect16 rect;                // the node's, or a chord box or lyric box
    uint32_t duration = 0;      // first-column time units
    uint32_t ticks = 0;         // level-98 items only
    uint16_t pageIndex = 0;
    uint8_t leftOut = 0;
    uint8_t level = 0;          // 0 to 5, or kLevelSymbol

    // The element the item stands for: the node itself or a note's parent.
    ElementRecord* Element() const;
};

struct EventTable {
    int64_t voiceMask = -1; // -1 never built
    int level = -1;
    bool chordItems = false;
    // One list per measure index, plus one.
    std::vector<std::vector<EventItem>> lists;

    const std::vector<EventItem>* List(int measureIndex) const
    {
        return measureIndex >= 0 && static_cast<size_t>(measureIndex) < lists.size()
                   ? &lists[static_cast<size_t>(measureIndex)]
                   : nullptr;
    }
};

struct LyricReference {
    uint16_t textLine = 0;
    uint16_t start = 0;
    uint16_t end = 0;
    uint8_t continuation = 0;
    uint8_t lyricLine = 0;
};

struct LyricTextLine {
    std::string text; // at most 200 characters
    uint32_t streamStart = 0;
    uint8_t kind = 0;
};

struct LyricText {
    int64_t lineMask = -1;
    int mode = -1;
    std::vector<std::vector<LyricReference>> measures;
    std::vector<std::vector<LyricTextLine>> lines; // per lyric line
};

// The context's extents (see the services); not computed while the first is 0.
struct Extents {
    int32_t values[14] = {};
    bool Valid() const { return values[0] != 0; }
};

struct ScoreContext {
    ScoreModel* model = nullptr;
    int startMeasure = 0; // measure indexes, inclusive
    int endMeasure = 0;
    ScorePosition start;
    ScorePosition end;
    int64_t voiceMask = -1; // bit i part i; 0 all voices; -1 not applied yet
    int savedStart = 0;
    int savedEnd = 0;
    int timingSource = 0; // index into the model's timing sources
    int16_t startMeasureNumber = 0;
    int16_t endMeasureNumber = 0;
    int16_t id = 0;       // negative temporary, 0 or more a stored user region
    std::string label;
    bool sharedLabel = false; // the whole-score label
    Extents extents;
    bool chordPoint = false;  // set by the MIDI build, read by the note timeline

    const TimingSource* Source() const;
};

// Working tables a model keeps for its contexts.
class ScoreModelState : public ScoreModelExtension {
public:
    EventTable eventTable;
    LyricText lyricText;
    std::vector<std::unique_ptr<ScoreContext>> userRegions;
    int nextRegionId = 0;
};

// The model's working tables, made on first use.
ScoreModelState& ModelState(ScoreModel& model);

// Start of measure `index` on `column`'s scale; past the last measure the
// end time (column 0) or the last start.
uint32_t MeasureStart(const ScoreModel& model, int column, int index);
// The model's node of `level` with record index `index`, or none.
const void* LayoutNode(const ScoreModel& model, int level, uint32_t index);

ScoreContext* NewScoreContext(ScoreModel* model);
void FreeScoreContext(ScoreContext* context);

// Opens a context of `kind`; none when nothing is selected. `rect` and
// `pageIndex` serve kind 0, the element rectangles (note ranges) kinds 2, 3
// and 6.
ScoreContext* OpenContext(int kind, const Rect16& rect, int pageIndex, ScoreModel* model, int* matchedVoices,
                          const Rect16& startElement, const Rect16& endElement, const std::string& name);
// The same, with the pages of the start and end elements (-1: any page).
ScoreContext* OpenContext(int kind, const Rect16& rect, int pageIndex, ScoreModel* model, int* matchedVoices,
                          const Rect16& startElement, const Rect16& endElement, const std::string& name,
                          int startPage, int endPage);
ScoreContext* OpenWholeScore(ScoreModel* model);
ScoreContext* OpenScoreContextAt(bool returnNew, int pageIndex, int left, int bottom, int right, int top,
                                 ScoreModel* model);

ScoreContext* CurrentScoreContext();
ScoreContext* SetCurrentContext(ScoreContext* context, int kind);
Extents* SetVoiceMask(ScoreContext* context, int64_t voiceMask);
void MergeContext(const ScoreContext* source, ScoreContext* target);

// 1 when the table already holds that mask and level, 0 after building, -1
// when memory ran out.
int BuildEventTable(bool chordItems, int level, EventTable& table, int64_t voiceMask, ScoreModel& model);
void BuildLyricText(int mode, int64_t lineMask, ScoreModel& model);

// The model of the current context (none without one) and its source index.
ScoreModel* GetCurrentSource(int* sourceIndex);

// Marks the cached extents of `context` as not computed.
void InvalidateExtents(ScoreContext* context);

} // namespace score
