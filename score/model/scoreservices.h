// Questions the view, the document, the menus and playback ask of a score
// model: what lies under a point and what a click on it does, where measures
// are, which rectangles of a page the current context covers, the context's
// extents, sections and stored regions, the notes a click sounds and which
// timing source belongs to a recording.
#pragma once

#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace score {

// Hit-test purposes.
inline constexpr int kHitTooltip = 1;
inline constexpr int kHitClick = 2;
inline constexpr int kHitDoubleClick = 3;
inline constexpr int kHitNothing = 4;
inline constexpr int kHitCommand = 5;
inline constexpr int kHitCommandNoHotspot = 6;
inline constexpr int kHitTooltipNoHint = 7;

// Click actions.
inline constexpr int kActionNone = -1;
inline constexpr int kActionPlayChord = 1;
inline constexpr int kActionPlayNote = 2;
inline constexpr int kActionChordDouble = 3;
inline constexpr int kActionSetPlayer = 4;
inline constexpr int kActionOpenSection = 5;
inline constexpr int kActionSelectRange = 6;
inline constexpr int kActionPieceInformation = 7;
inline constexpr int kActionCommand = 8;
inline constexpr int kActionSelectElement = 9;
inline constexpr int kActionShowTuning = 88;

// The hint id that stands for the record's text argument.
inline constexpr uint16_t kHintTextArgument = 1;
inline constexpr int kMaxHintIds = 6;

struct HitRecord {
    ScoreModel* model = nullptr;
    int pageIndex = 0;
    int purpose = 0;
    int hitKind = 0;        // 1 chord box or note, 2 hot spot or staff sign, 3 player, region or information
    int clickAction = kActionNone;
    int clickValue = 0;
    int doubleClickAction = 0;
    uint16_t textIds[kMaxHintIds + 1] = {};
    std::string textArgument;
    Rect16 firstElement;    // note ranges of a picked range's ends
    Rect16 lastElement;
    // The last clicked note (click purpose).
    int lastClickAction = kActionNone;
    int lastNotePage = -1;
    int lastNoteValue = -1;
    int lastNotePart = 0;
    Rect16 lastNoteElement;
};

// The calling thread's hit record: the user-interface thread keeps its last
// click there; no other thread sees it.
HitRecord& CurrentHitRecord();
// Forgets the last click action (a new context became current).
void ResetLastHitAction();

// The hit under (x, y) on the page, in `record`; none when nothing is hit.
HitRecord* HitTestScore(int purpose, int menuRow, int pageIndex, int x, int y, ScoreModel* model, HitRecord* record);
HitRecord* HitTestScore(int purpose, int menuRow, int pageIndex, int x, int y, ScoreModel* model);
int HitCommandId(ScoreModel* model, int pageIndex, int x, int y, int menuRow);
int GetHitMeasure(const HitRecord* record);
int GetHitSection(const HitRecord* record);
ScoreContext* OpenHitRange(const HitRecord* record);
NoteList* BuildPreviewNotes(const HitRecord* record);
void FreeNoteList(NoteList* list);
void GetTuningNotes(const ScoreModel* model, int partNumber, NoteList* list, int transposition);

int MeasureAtPoint(const ScoreModel* model, int pageIndex, int x, int y);
int FindMeasureBox(int measureNumber, const ScoreModel* model, int* pageIndex, Rect16* box);
int LastMeasureOnPage(const ScoreModel* model, int pageIndex, int* x, int* y);
int FirstMeasureOnPage(const ScoreModel* model, int pageIndex, int* x, int* y);

// Rectangles of `context` on page `pageIndex`.
int GetPageHighlight(const ScoreContext* context, int pageIndex, std::vector<Rect16>* rectangles);
int GetPageHighlight(int pageIndex, std::vector<Rect16>* rectangles);

void ComputeExtents(ScoreContext* context);
const Extents* GetCurrentExtents();

int NextSectionName(const ScoreModel* model, bool reset, std::string* name, int* index, bool* separator);
ScoreContext* OpenSection(ScoreModel* model, int index);
int AddUserRegion(ScoreModel* model, ScoreContext* context, std::string* label);
int SelectPartVoices(int menuRow, int entry);

int FindSource(uint32_t recordingIdentity, const ScoreModel* model, int* sourceValue);
uint32_t GetSourceInfo(int index, const ScoreModel* model, int* sourceValue, int* kind, int* zero);

} // namespace score
