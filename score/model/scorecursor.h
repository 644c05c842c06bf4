// The score cursor that walks a context measure by measure through the event
// table, keeping the layout position, the MIDI tick and the time in the
// context's timing source, and stopping at intermediate time points (chord
// changes inside a measure). Voice sets collect the notes sounding at a step
// with each voice's dynamics and ramps; tempo marks are written into the
// layout's elements.
#pragma once

#include "score/model/scorecontext.h"

#include <cstdint>
#include <vector>

namespace score {

// Every non-empty measure is a step.
inline constexpr int kEveryMeasure = 99;
inline constexpr int32_t kFirstTick = 12;
inline constexpr uint8_t kSilentNotePitch = 255;
inline constexpr uint8_t kUnpitchedNotePitch = 254;

struct ScoreCursor {
    int pageIndex = 0;        // of the start position
    int measureIndex = 0;
    int tempo = 0;            // beats per minute of a tempo mark at this step; 0 none
    int beatUnit = 0;         // ticks
    int64_t tick = kFirstTick;
    uint32_t length = 0;      // ticks of the current measure
    int64_t sourceTime = 0;
    size_t itemCount = 0;
    const EventItem* items = nullptr;
    ScorePosition position;
    uint16_t nextTimePoint = 0; // 1-based; 0 none
    bool followTimePoints = false;
    int64_t timePointTickOffset = 0;
    // The item an intermediate time point reports; each cursor has its own so
    // that walks on two threads never share it.
    EventItem timePointItem;
};

struct SoundingNote {
    uint8_t pitch = 0;     // 255 silent (tied), 254 unpitched, 0 rhythm slash
    int16_t velocity = 0;
    uint16_t duration = 0; // ticks
};

struct NoteList {
    std::vector<SoundingNote> notes;
    int partIndex = 0;
    uint8_t flags = 0;
};

struct VoiceEntry {
    NoteList notes;
    int partIndex = 0;
    uint32_t flags = 0; // bit 0 the note flag; the MIDI build keeps more here
    int dynamicLevel = 100;
    int dynamicsList = -1;
    size_t nextDynamicsItem = 0;
    int rampOffset = 0;
    int rampList = -1;
    size_t nextRampItem = 0;
    uint32_t rampStart = 0;
    uint32_t rampEnd = 0;
};

struct VoiceSet {
    uint32_t voiceMask = 0;
    NoteList chord;
    int lastTimePoint = 0;
    std::vector<VoiceEntry> voices;
    std::vector<int> entryOfPart; // part index -> voice entry, -1 none
};

ScoreCursor* NewScoreCursor(const ScoreContext* context);
void FreeScoreCursor(ScoreCursor* cursor);
int ResetScoreCursor(const ScoreContext* context, ScoreCursor* cursor);
// 1 when `to` stands at a new step, 0 at the end. `from` and `to` may be one.
int AdvanceCursor(const ScoreContext* context, int changeLevel, ScoreCursor* from, ScoreCursor* to, int mode);
int CountMeasuresOfLength(const ScoreContext* context, const ScoreCursor* cursor, uint32_t length);

VoiceSet* NewVoiceSet(int count, uint32_t mask);
void InitVoiceSet(const ScoreModel* model, VoiceSet* set);
VoiceSet* CreateVoiceSet(const ScoreModel* model, uint32_t voiceMask, bool invert, bool pairRule);
void FreeVoiceSet(VoiceSet* set);

void CollectSoundingNotes(const ScoreContext* context, ScoreCursor* cursor, VoiceSet* set);
bool CollectChordSymbol(const ScoreContext* context, const ScoreCursor* cursor, VoiceSet* set);
bool EnsureNoteList(size_t capacity, NoteList* list);
void ChordSymbolNotes(const ChordSymbol& chord, NoteList* list, int transposition);

// Writes the tempo list into the elements along the current context.
int ApplyTempoMarks(ScoreModel* model);
// Same for a given context.
int ApplyTempoMarksFor(const ScoreContext* context);

int64_t ContextStartTime();
int64_t ContextEndTime();
int64_t ContextStartTime(const ScoreContext* context);
int64_t ContextEndTime(const ScoreContext* context);

// The current context's first measure in its timing source: its start, and
// the start of the measure after it (the end time after the last measure).
int64_t CurrentMeasureStartTick();
int64_t CurrentMeasureEndTick();

// The first note of an event item's chord and the note count.
const NoteRecord* ChordNotes(const EventItem& item, int* count);

} // namespace score
