// Hit tests, measure lookups, highlights, extents, sections, user regions,
// preview notes and timing sources.
#include "score/model/scoreservices.h"

#include "resources/string_ids.h"

#include <algorithm>
#include <climits>
#include <new>

namespace score {

using platform::kIdsAccidentalPluralFirst;
using platform::kIdsAccidentalWordFirst;
using platform::kIdsCClef;
using platform::kIdsChantClef;
using platform::kIdsChord;
using platform::kIdsClickForInformation;
using platform::kIdsClickToHearNote;
using platform::kIdsClickToSetRegion;
using platform::kIdsDigitOne;
using platform::kIdsDigitZero;
using platform::kIdsDoubleFlatSuffix;
using platform::kIdsDoubleGClef;
using platform::kIdsDoubleQuote;
using platform::kIdsDoubleSharpSuffix;
using platform::kIdsDynamic;
using platform::kIdsFClef;
using platform::kIdsFlatSuffix;
using platform::kIdsFrenchGClef;
using platform::kIdsGClef;
using platform::kIdsHintClickForInformation;
using platform::kIdsHintClickToHear;
using platform::kIdsHintClickToHearRelease;
using platform::kIdsHintMakeCurrentPlayer;
using platform::kIdsHintPieceInformation;
using platform::kIdsHintSetAsPlayer;
using platform::kIdsIrregularKeySignature;
using platform::kIdsKeySignatureOf;
using platform::kIdsNoteLetterFirst;
using platform::kIdsPercussionClef;
using platform::kIdsRestFirst;
using platform::kIdsSharpSuffix;
using platform::kIdsTablatureClef;

namespace {

bool Holds(const Rect16& rect, int x, int y)
{
    // Edges are inclusive on all four sides.
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

const PageRecord* PageAt(const ScoreModel* model, int pageIndex)
{
    // A null model, a negative index or one past the last page gives null.
    if (!model || pageIndex < 0 || static_cast<size_t>(pageIndex) >= model->pages.size())
        return nullptr;
    return &model->pages[static_cast<size_t>(pageIndex)];
}

// Zero ids are skipped, so callers can pass 0 for an optional hint, and the list ends with a 0. As
// the terminator may be written at index kMaxHintIds, `textIds` needs kMaxHintIds + 1 slots.
void SetHints(HitRecord& record, std::initializer_list<uint16_t> ids)
{
    int i = 0;
    for (uint16_t id : ids)
        if (id != 0 && i < kMaxHintIds)
            record.textIds[i++] = id;
    record.textIds[i] = 0;
}

// Appends after the last nonzero id and re-terminates. A full list is left unchanged.
void AddHint(HitRecord& record, uint16_t id)
{
    int i = 0;
    while (i < kMaxHintIds && record.textIds[i] != 0)
        ++i;
    if (i < kMaxHintIds) {
        record.textIds[i] = id;
        record.textIds[i + 1] = 0;
    }
}

std::string MenuName(const ScoreModel& model, int menuRow, int entry)
{
    // Row 1 picks the lyric-line menu and any other row the part menu. An entry outside the menu
    // gives an empty name.
    const std::vector<MenuEntry>& menu = menuRow == 1 ? model.lyricLineMenu : model.partMenu;
    if (entry < 0 || static_cast<size_t>(entry) >= menu.size())
        return {};
    return menu[static_cast<size_t>(entry)].name;
}

uint16_t AccidentalHint(int kind)
{
    static constexpr uint16_t kHints[] = {kIdsDoubleQuote, kIdsSharpSuffix,      kIdsDoubleQuote,
                                          kIdsFlatSuffix,  kIdsDoubleSharpSuffix, kIdsDoubleQuote,
                                          kIdsDoubleFlatSuffix, kIdsFlatSuffix,  kIdsSharpSuffix};
    // Kinds outside 0–8 fall back to kIdsDoubleQuote, which HitNote treats as no accidental.
    return kind >= 0 && kind < 9 ? kHints[kind] : kIdsDoubleQuote;
}

uint16_t ClefHint(int type)
{
    switch (type) {
    case 0: return kIdsDoubleQuote;
    case 1: case 2: case 9: return kIdsCClef;
    case 3: return kIdsPercussionClef;
    case 4: return kIdsChantClef;
    case 5: case 7: case 10: return kIdsFClef;
    case 6: case 11: return kIdsGClef;
    case 8: return kIdsFrenchGClef;
    case 12: return kIdsDoubleGClef;
    case 13: return kIdsTablatureClef;
    case 14: return kIdsDigitZero;
    // Unknown types give 0, which SetHints skips, so only the other hint remains.
    default: return 0;
    }
}

int HotspotBase(int subKind)
{
    switch (subKind) {
    case 0: return 2000;
    case 11: return 3020;
    case 12: return 3080;
    case 16: return 3140;
    case 19: return 3000;
    // A base of 0 means the sub kind has no command, which HitHotspot checks.
    default: return 0;
    }
}

// The staff of the page whose rectangle holds the point.
const StaffRecord* StaffAt(const PageRecord& page, int x, int y)
{
    // The first staff found in system then staff order wins when rectangles overlap.
    for (uint16_t s = 0; s < page.systemCount; ++s) {
        const SystemRecord& system = page.systems[s];
        for (uint16_t t = 0; t < system.staffCount; ++t)
            if (Holds(system.staves[t].rect, x, y))
                return &system.staves[t];
    }
    return nullptr;
}

// The note under the point, or none.
const NoteRecord* NoteAt(const PageRecord& page, int x, int y)
{
    // With `rangeTest` set, only elements whose note range spans x are searched. Without it only
    // the first element is tried, as the loop breaks after it.
    const auto inElements = [x, y](const LayoutMeasure& measure, bool rangeTest) -> const NoteRecord* {
        for (uint8_t e = 0; e < measure.elementCount; ++e) {
            const ElementRecord& element = measure.elements[e];
            if (rangeTest && !(element.noteRange.left <= x && x <= element.noteRange.right))
                continue;
            for (uint8_t n = 0; n < element.noteCount; ++n)
                if (Holds(element.notes[n].rect, x, y))
                    return &element.notes[n];
            if (!rangeTest)
                break;
        }
        return nullptr;
    };
    uint16_t s = 0;
    // A system is a candidate while its bottom is no more than 60 above y and its top no more than
    // 20 below y.
    while (s < page.systemCount && page.systems[s].rect.bottom < y - 60)
        ++s;
    for (; s < page.systemCount && y + 20 >= page.systems[s].rect.top; ++s) {
        const SystemRecord& system = page.systems[s];
        uint16_t t = 0;
        // Only the first staff that reaches y - 60 is tried in each system, and it must start no
        // more than 20 below y.
        while (t < system.staffCount && system.staves[t].rect.bottom < y - 60)
            ++t;
        if (t >= system.staffCount || y + 20 < system.staves[t].rect.top)
            continue;
        const StaffRecord& staff = system.staves[t];
        uint16_t m = 0;
        // Takes the first measure reaching x, provided it starts no more than 20 to the right of
        // it.
        while (m < staff.measureCount && staff.measures[m].rect.right < x)
            ++m;
        if (m >= staff.measureCount || x + 20 < staff.measures[m].rect.left)
            continue;
        if (const NoteRecord* note = inElements(staff.measures[m], true))
            return note;
        // Failing that, the first element of the next measure is also tried, when that measure has
        // elements.
        if (m + 1 < staff.measureCount && staff.measures[m + 1].elementCount > 0)
            if (const NoteRecord* note = inElements(staff.measures[m + 1], false))
                return note;
    }
    return nullptr;
}

int NoteValueIndex(const ScoreModel& model, const NoteRecord& note)
{
    const int index = note.noteValueIndex;
    // -1 marks a note with no valid value, which HitNote replaces by a default value.
    return index >= 0 && static_cast<size_t>(index) < model.noteValues.size() ? index : -1;
}

int PartOfNote(const NoteRecord& note)
{
    const ElementRecord* element = note.parent;
    const StaffRecord* staff = element && element->parent ? element->parent->parent : nullptr;
    // `partNumber` is one-based, so part 3 gives index 2. A number of 0 or missing parents give
    // part 0.
    return staff && staff->partNumber > 0 ? staff->partNumber - 1 : 0;
}

bool HitChordBox(HitRecord& record, const ScoreModel& model, const PageRecord& page, int x, int y)
{
    for (uint16_t c = 0; c < page.chordBoxCount; ++c) {
        const ChordBox& box = page.chordBoxes[c];
        if (!Holds(box.rect, x, y))
            continue;
        // Chord numbers are one-based. Number 0, or one past the chords, gives empty text, and the
        // click value is clamped to 0.
        const int chord = box.chordNumber - 1;
        record.hitKind = 1;
        record.textArgument =
            chord >= 0 && static_cast<size_t>(chord) < model.chords.size() ? model.chords[static_cast<size_t>(chord)].name : "";
        // kHintTextArgument stands where the chord name goes. Only tooltips add the release hint.
        SetHints(record, {kIdsChord, kHintTextArgument,
                          record.purpose == kHitTooltip ? uint16_t{kIdsHintClickToHearRelease} : uint16_t{0}});
        if (record.purpose == kHitClick) {
            record.clickAction = kActionPlayChord;
            record.clickValue = std::max(0, chord);
            record.doubleClickAction = kActionChordDouble;
        } else if (record.purpose == kHitCommand || record.purpose == kHitCommandNoHotspot) {
            record.clickValue = 0;
        }
        return true;
    }
    return false;
}

bool HitNote(HitRecord& record, const ScoreModel& model, const PageRecord& page, int x, int y)
{
    const NoteRecord* note = NoteAt(page, x, y);
    if (!note)
        return false;
    const int valueIndex = NoteValueIndex(model, *note);
    const NoteValue value = valueIndex >= 0 ? model.noteValues[static_cast<size_t>(valueIndex)] : NoteValue{};
    // A missing value or shape falls back to default-constructed ones, so the hints below still
    // work.
    const NoteShape shape = value.shapeIndex < model.noteShapes.size() ? model.noteShapes[value.shapeIndex] : NoteShape{};
    record.hitKind = 1;
    // A note with a head kind gets the plain hear hint. A pitched note gets a letter from the low
    // 3 bits of its flags and an accidental from bits 4 and up; anything else is a rest named by
    // its value kind. For example, flags 0x12 give letter offset 2 and accidental kind 1.
    if (shape.headKind != 0) {
        SetHints(record, {kIdsClickToHearNote});
    } else if (value.pitch != 0) {
        const uint16_t accidental = AccidentalHint(value.flags >> 4);
        SetHints(record, {static_cast<uint16_t>(kIdsNoteLetterFirst + (value.flags & 7)),
                          accidental == kIdsDoubleQuote ? uint16_t{0} : accidental});
        if (record.purpose == kHitTooltip)
            AddHint(record, kIdsHintClickToHear);
    } else {
        SetHints(record, {static_cast<uint16_t>(kIdsRestFirst + shape.valueKind)});
        if (record.purpose == kHitTooltip)
            AddHint(record, kIdsHintClickToHear);
    }
    const ElementRecord* element = note->parent;
    const Rect16 elementRange = element ? element->noteRange : Rect16{};
    switch (record.purpose) {
    case kHitClick:
        // Head kind 11 plays the element's chord instead of a note. The sign of the chord number
        // is dropped, so 3 and -3 both play chord index 2.
        if (shape.headKind != 11) {
            record.clickAction = kActionPlayNote;
            // The click value is a pointer difference, so the page's notes must lie in one array
            // starting at `firstNote`.
            record.clickValue = page.firstNote ? static_cast<int>(note - page.firstNote) : 0;
            record.doubleClickAction = 0;
            // The last note's page, value, part and element are kept for BuildPreviewNotes and
            // OpenHitRange.
            record.lastNotePage = page.pageIndex;
            record.lastNoteValue = valueIndex;
            record.lastNotePart = PartOfNote(*note);
            record.lastNoteElement = elementRange;
        } else if (element && element->chordNumber != 0) {
            record.clickAction = kActionPlayChord;
            record.clickValue = std::abs(element->chordNumber) - 1;
            record.doubleClickAction = kActionChordDouble;
        } else {
            record.clickAction = 0;
        }
        // Remembering the action lets a following double click tell whether a note was just
        // played.
        record.lastClickAction = record.clickAction;
        break;
    case kHitDoubleClick:
        record.lastElement = elementRange;
        // After a note click the double click selects from that note's element to this one.
        // Otherwise it selects this element alone; OpenHitRange opens whichever range results.
        if (record.lastClickAction == kActionPlayNote) {
            record.clickAction = kActionSelectRange;
            record.firstElement = record.lastNoteElement;
        } else {
            record.clickAction = kActionSelectElement;
            record.firstElement = record.lastElement;
        }
        record.lastClickAction = record.clickAction;
        break;
    case kHitCommand:
    case kHitCommandNoHotspot:
        // Command ids come from the head kind, else the value kind. Head kind 3 gives 4103, and
        // value kind 2 with no head kind gives 4142.
        record.clickValue = shape.headKind != 0 ? 4100 + shape.headKind : 4140 + shape.valueKind;
        break;
    default:
        break;
    }
    return true;
}

bool HitHotspot(HitRecord& record, const ScoreModel& model, const PageRecord& page, int menuRow, int x, int y)
{
    // Maps a definition value of 0 to 11 onto an information page; other values give -1.
    static constexpr int kInformationPages[] = {7, 0, 8, 4, 10, 5, 6, 9, -1, 0, 6, 1};
    for (uint16_t h = 0; h < page.hotspotCount; ++h) {
        const Hotspot& spot = page.hotspots[h];
        if (!Holds(spot.rect, x, y))
            continue;
        // A bad definition index gives a default definition, whose action kind falls to the
        // default case.
        const HotspotDef def =
            spot.definitionIndex < model.hotspotDefs.size() ? model.hotspotDefs[spot.definitionIndex] : HotspotDef{};
        // The click actions are cleared first, so a hotspot with no click behavior leaves none
        // from an earlier hit.
        if (record.purpose == kHitClick) {
            record.clickAction = 0;
            record.doubleClickAction = 0;
        }
        int command = 0;
        switch (def.actionKind) {
        case 1: {
            record.hitKind = 2;
            if (def.subKind == 19)
                SetHints(record, {kIdsDynamic, kIdsHintClickForInformation});
            else
                SetHints(record, {kIdsClickForInformation});
            // The command is the sub kind's base plus the value, e.g. sub kind 11 with value 5
            // gives 3025. Sub kinds without a base give 0, which sets no command action.
            command = def.value + (HotspotBase(def.subKind) ? HotspotBase(def.subKind) : 0);
            if (HotspotBase(def.subKind) == 0)
                command = 0;
            if (record.purpose == kHitClick) {
                record.clickValue = command;
                record.clickAction = command != 0 ? kActionCommand : 0;
            }
            break;
        }
        case 2:
            record.hitKind = 3;
            // For this kind the value is a menu entry, so its name comes from the row's menu.
            record.textArgument = MenuName(model, menuRow, def.value);
            SetHints(record, {kHintTextArgument, kIdsHintSetAsPlayer});
            if (record.purpose == kHitClick) {
                record.clickAction = kActionSetPlayer;
                record.clickValue = def.value;
            }
            break;
        case 3:
            record.hitKind = 3;
            record.textArgument = def.value >= 0 && static_cast<size_t>(def.value) < model.sections.size()
                                      ? model.sections[static_cast<size_t>(def.value)].name
                                      : "";
            SetHints(record, {kIdsClickToSetRegion, kHintTextArgument});
            if (record.purpose == kHitClick) {
                record.clickAction = kActionOpenSection;
                record.clickValue = def.value;
            }
            break;
        case 4:
            record.hitKind = 3;
            SetHints(record, {kIdsHintPieceInformation});
            if (record.purpose == kHitClick) {
                // This kind acts on double click only; the click value carries the page.
                record.doubleClickAction = kActionPieceInformation;
                record.clickValue = def.value >= 0 && def.value < 12 ? kInformationPages[def.value] : -1;
            }
            break;
        default:
            SetHints(record, {});
            break;
        }
        if (record.purpose == kHitClick)
            record.lastClickAction = record.clickAction;
        // Command lookups report only a kind-1 command, and the no-hotspot lookup never reports
        // one.
        if (record.purpose == kHitCommand)
            record.clickValue = def.actionKind == 1 ? command : 0;
        else if (record.purpose == kHitCommandNoHotspot)
            record.clickValue = 0;
        return true;
    }
    return false;
}

bool HitStaffSign(HitRecord& record, const PageRecord& page, int x, int y)
{
    for (uint16_t s = 0; s < page.signCount; ++s) {
        const StaffSign& sign = page.firstSign[s];
        if (!Holds(sign.rect, x, y))
            continue;
        record.hitKind = 2;
        const uint16_t hint = record.purpose == kHitTooltip ? kIdsHintClickForInformation : 0;
        int value = 0;
        int action = kActionCommand;
        // Kinds below 224 are clefs whose type is the low 4 bits; the others are key signatures.
        if (sign.kind < 224) {
            const int type = sign.kind & 15;
            SetHints(record, {ClefHint(type), hint});
            value = 3060 + type;
            // Tablature clefs show the tuning of the staff under the point. The value is that
            // staff's part number, which BuildPreviewNotes passes to GetTuningNotes.
            if (type == 13) {
                action = kActionShowTuning;
                const StaffRecord* staff = StaffAt(page, x, y);
                value = staff ? staff->partNumber : 0;
            }
            if (record.purpose == kHitCommand || record.purpose == kHitCommandNoHotspot)
                record.clickValue = 3060 + sign.kind;
        } else {
            // The low 5 bits give e; 0 is an irregular key. Otherwise digit = e % 10, type = e /
            // 10 capped at 2, and the plural word is used when digit > 1. For example, e = 13
            // gives digit 3, type 1, the plural word, and value 3033.
            const int e = sign.kind & 31;
            if (e == 0) {
                SetHints(record, {kIdsIrregularKeySignature, hint});
            } else {
                const int digit = e % 10;
                const int type = std::min(e / 10, 2);
                const uint16_t digitHint =
                    digit == 0 ? kIdsDigitZero : static_cast<uint16_t>(kIdsDigitOne + (digit - 1));
                const uint16_t word = static_cast<uint16_t>(digit > 1 ? kIdsAccidentalPluralFirst + type
                                                                      : kIdsAccidentalWordFirst + type);
                SetHints(record, {kIdsKeySignatureOf, digitHint, word, hint});
            }
            value = 3020 + e;
            if (record.purpose == kHitCommand || record.purpose == kHitCommandNoHotspot)
                record.clickValue = value;
        }
        if (record.purpose == kHitClick) {
            record.clickAction = action;
            record.clickValue = value;
            record.doubleClickAction = 0;
            record.lastClickAction = action;
        }
        return true;
    }
    return false;
}

bool HitStaffLines(HitRecord& record, const ScoreModel& model, const PageRecord& page, int menuRow, int x, int y)
{
    for (uint16_t s = 0; s < page.systemCount; ++s) {
        const SystemRecord& system = page.systems[s];
        for (uint16_t t = 0; t < system.staffCount; ++t) {
            const StaffRecord& staff = system.staves[t];
            // Only the staff-line rectangle counts here, not the whole staff rectangle.
            if (!Holds(staff.lines, x, y))
                continue;
            record.hitKind = 3;
            // A part number n names part menu entry n. Entry 0 is the all-parts entry, so n is
            // also part n - 1.
            record.textArgument = MenuName(model, menuRow, staff.partNumber);
            SetHints(record, {kHintTextArgument,
                              record.purpose == kHitTooltip ? uint16_t{kIdsHintMakeCurrentPlayer} : uint16_t{0}});
            // A single click sets only the double-click action. That action becomes the new last
            // action, so a note click before it no longer counts.
            if (record.purpose == kHitClick) {
                record.clickAction = 0;
                record.doubleClickAction = kActionSetPlayer;
                record.clickValue = staff.partNumber;
                record.lastClickAction = 0;
            } else if (record.purpose == kHitDoubleClick) {
                record.doubleClickAction = kActionSetPlayer;
                record.clickValue = staff.partNumber;
            } else if (record.purpose == kHitCommand || record.purpose == kHitCommandNoHotspot) {
                record.clickValue = 0;
            }
            return true;
        }
    }
    return false;
}

// Measure boxes use the first staff of each system.
Rect16 MeasureBox(const LayoutMeasure& measure, const SystemRecord& system)
{
    // The bottom comes from the system, so the box runs down through every staff of the system.
    return Rect16{measure.rect.left, measure.rect.top, measure.rect.right, system.rect.bottom};
}

int MeasureOnPage(const ScoreModel* model, int pageIndex, int* x, int* y, bool highest)
{
    const PageRecord* page = PageAt(model, pageIndex);
    if (!page)
        return -1;
    int best = -1;
    Rect16 box;
    bool found = false;
    for (uint16_t s = 0; s < page->systemCount; ++s) {
        const SystemRecord& system = page->systems[s];
        if (system.staffCount == 0)
            continue;
        const StaffRecord& staff = system.staves[0];
        for (uint16_t m = 0; m < staff.measureCount; ++m) {
            const int number = staff.measures[m].measureNumber;
            if (!found || (highest ? number > best : number < best)) {
                found = true;
                best = number;
                box = MeasureBox(staff.measures[m], system);
            }
        }
    }
    if (!found)
        return -1;
    // The output point is the centre of the chosen measure's box.
    if (x)
        *x = (box.right - box.left) / 2 + box.left;
    if (y)
        *y = (box.bottom - box.top) / 2 + box.top;
    return best;
}

const StaffRecord* VoiceStaff(const SystemRecord& system, int voice)
{
    // Voices are zero-based and part numbers one-based, so voice 0 matches part 1.
    for (uint16_t t = 0; t < system.staffCount; ++t)
        if (system.staves[t].partNumber == voice + 1)
            return &system.staves[t];
    return nullptr;
}

} // namespace

HitRecord& CurrentHitRecord()
{
    // Each thread has its own record, so the click state kept between hit tests is per thread.
    thread_local HitRecord record;
    return record;
}

void ResetLastHitAction()
{
    HitRecord& record = CurrentHitRecord();
    // Clears both actions, so the next double click selects a single element and the next preview
    // falls back to tuning notes.
    record.clickAction = kActionNone;
    record.lastClickAction = kActionNone;
}

HitRecord* HitTestScore(int purpose, int menuRow, int pageIndex, int x, int y, ScoreModel* model, HitRecord* record)
{
    if (!record)
        return nullptr;
    // Model, page and purpose are stored even when the call then returns null.
    record->model = model;
    record->pageIndex = pageIndex;
    record->purpose = purpose;
    if (purpose == kHitNothing)
        return nullptr;
    const PageRecord* page = PageAt(model, pageIndex);
    if (!page)
        return nullptr;
    // Only kind, hints and text are cleared per hit. The last-click fields carry over, which the
    // double-click case relies on.
    record->hitKind = 0;
    record->textIds[0] = 0;
    record->textArgument.clear();
    // The tests run in priority order: chord boxes, then notes, hotspots, staff signs and staff
    // lines. The first hit wins.
    if (HitChordBox(*record, *model, *page, x, y) || HitNote(*record, *model, *page, x, y) ||
        HitHotspot(*record, *model, *page, menuRow, x, y) || HitStaffSign(*record, *page, x, y) ||
        HitStaffLines(*record, *model, *page, menuRow, x, y))
        return record;
    return nullptr;
}

HitRecord* HitTestScore(int purpose, int menuRow, int pageIndex, int x, int y, ScoreModel* model)
{
    return HitTestScore(purpose, menuRow, pageIndex, x, y, model, &CurrentHitRecord());
}

int HitCommandId(ScoreModel* model, int pageIndex, int x, int y, int menuRow)
{
    HitRecord record; // a command lookup leaves the last click alone
    // Returns 0 when nothing is hit.
    return HitTestScore(kHitCommand, menuRow, pageIndex, x, y, model, &record) ? record.clickValue : 0;
}

int GetHitMeasure(const HitRecord* record)
{
    // Both lookups return the click value, which means a measure or a section depending on the hit
    // that set it.
    return record ? record->clickValue : 0;
}

int GetHitSection(const HitRecord* record)
{
    return record ? record->clickValue : 0;
}

ScoreContext* OpenHitRange(const HitRecord* record)
{
    ScoreContext* current = CurrentScoreContext();
    if (!record || !record->model || !current)
        return nullptr;
    ScoreContext* context = nullptr;
    // A single element is merged into the current context rather than replacing it.
    if (record->firstElement == record->lastElement) {
        context = OpenContext(kContextHitRange, Rect16{}, record->pageIndex, record->model, nullptr,
                              record->firstElement, record->lastElement, {}, record->pageIndex, record->pageIndex);
        if (!context)
            return nullptr;
        // MergeContext receives the current context and the newly opened one.
        MergeContext(current, context);
        // The merged context stays temporary even when the current one is a stored region.
        if (current->id < -1 && current->id > -32768)
            context->id = static_cast<int16_t>(current->id - 1);
    } else {
        // A range chosen by a double click after a note click starts on that note's page.
        const int startPage = record->clickAction == kActionSelectRange && record->lastNotePage >= 0
                                  ? record->lastNotePage
                                  : record->pageIndex;
        context = OpenContext(kContextHitRange, Rect16{}, record->pageIndex, record->model, nullptr,
                              record->firstElement, record->lastElement, {}, startPage, record->pageIndex);
        if (!context)
            return nullptr;
        // The new context is given an id one below the current one, so the two differ. The -32768
        // check keeps the decrement inside 16 bits.
        if (context->id == current->id && context->id > -32768)
            context->id = static_cast<int16_t>(context->id - 1);
    }
    return SetCurrentContext(context, kContextHitRange);
}

void GetTuningNotes(const ScoreModel* model, int partNumber, NoteList* list, int transposition)
{
    if (!list)
        return;
    // Used when no tuning is keyed to the part number.
    static constexpr uint16_t kDefaultTuning[] = {40, 45, 50, 55, 59, 64};
    list->notes.clear();
    // Part numbers are one-based; 0 and below give part index 0.
    list->partIndex = std::max(0, partNumber - 1);
    list->flags = 1;
    const Tuning* tuning = nullptr;
    if (model)
        for (const Tuning& candidate : model->tunings)
            if (candidate.key == partNumber) {
                tuning = &candidate;
                break;
            }
    const auto add = [&](int pitch) {
        SoundingNote note;
        // The transposition is subtracted and the pitch clamped to 1–127. Each note has fixed
        // velocity 100 and duration 48.
        note.pitch = static_cast<uint8_t>(std::clamp(pitch - transposition, 1, 127));
        note.velocity = 100;
        note.duration = 48;
        list->notes.push_back(note);
    };
    if (tuning) {
        // Pitches beyond kMaxStrings were dropped when reading, so the count is capped to match.
        for (int s = 0; s < std::min<int>(tuning->stringCount, kMaxStrings); ++s)
            add(tuning->pitches[s]);
    } else {
        for (uint16_t pitch : kDefaultTuning)
            add(pitch);
    }
}

NoteList* BuildPreviewNotes(const HitRecord* record)
{
    if (!record || !record->model)
        return nullptr;
    const ScoreModel& model = *record->model;
    // The list is allocated here, and the caller must release it with FreeNoteList. Allocation
    // failure returns null.
    auto* list = new (std::nothrow) NoteList;
    if (!list)
        return nullptr;
    const ScoreContext* current = CurrentScoreContext();
    // The transposition comes only from a current context over the same model.
    const TimingSource* source = current && current->model == record->model ? current->Source() : nullptr;
    const int transposition = source ? source->transposition : 0;
    if (record->clickAction == kActionPlayNote) {
        list->flags = model.noteFlag & 1u;
        list->partIndex = record->lastNotePart;
        if (record->lastNoteValue >= 0 && static_cast<size_t>(record->lastNoteValue) < model.noteValues.size()) {
            const NoteValue& value = model.noteValues[static_cast<size_t>(record->lastNoteValue)];
            SoundingNote note;
            // Here the clamp allows 0, unlike the tuning notes, and the duration is the note
            // value's own.
            note.pitch = static_cast<uint8_t>(std::clamp(value.pitch - transposition, 0, 127));
            note.velocity = 100;
            note.duration = value.duration;
            list->notes.push_back(note);
        }
    } else if (record->clickAction == kActionPlayChord) {
        list->flags = model.chordFlag & 1u;
        int part = -1;
        const int64_t mask = current && current->model == record->model ? current->voiceMask : 0;
        // With voices chosen, the first chosen voice's preview part is used; it is one-based, so 0
        // falls back to part 0. With none chosen, the first program in 24–39 is used, then the
        // first below 7, else part 0.
        if (mask > 0) {
            for (int voice = 0; voice < kMaskBits && static_cast<size_t>(voice) < model.parts.size(); ++voice)
                if (static_cast<uint32_t>(mask) & MaskBit(voice)) {
                    part = model.parts[static_cast<size_t>(voice)].previewPart - 1;
                    break;
                }
        } else {
            for (size_t p = 0; p < model.programs.size() && part < 0; ++p)
                if (model.programs[p] >= 24 && model.programs[p] <= 39)
                    part = static_cast<int>(p);
            for (size_t p = 0; p < model.programs.size() && part < 0; ++p)
                if (model.programs[p] < 7)
                    part = static_cast<int>(p);
        }
        list->partIndex = std::max(0, part);
        if (record->clickValue >= 0 && static_cast<size_t>(record->clickValue) < model.chords.size())
            ChordSymbolNotes(model.chords[static_cast<size_t>(record->clickValue)], list, transposition);
        list->flags = model.chordFlag & 1u;
    } else {
        // Any other action plays tuning notes. The click value serves as the part number, as
        // HitStaffSign sets it for tablature clefs.
        GetTuningNotes(&model, record->clickValue, list, transposition);
    }
    return list;
}

void FreeNoteList(NoteList* list)
{
    delete list;
}

int MeasureAtPoint(const ScoreModel* model, int pageIndex, int x, int y)
{
    const PageRecord* page = PageAt(model, pageIndex);
    if (!page)
        return -1;
    for (uint16_t s = 0; s < page->systemCount; ++s) {
        const SystemRecord& system = page->systems[s];
        // Systems ending above y are skipped. The first system that reaches y must also hold the
        // point, or the result is -1.
        if (system.rect.bottom < y)
            continue;
        if (y < system.rect.top || x > system.rect.right || system.staffCount == 0)
            return -1;
        const StaffRecord& staff = system.staves[0];
        // Scanning backwards gives the last measure whose hit rectangle starts at or left of x.
        for (int m = staff.measureCount - 1; m >= 0; --m)
            if (staff.measures[m].hitRect.left <= x)
                return staff.measures[m].measureNumber;
        return -1;
    }
    return -1;
}

int FindMeasureBox(int measureNumber, const ScoreModel* model, int* pageIndex, Rect16* box)
{
    if (!model)
        return -1;
    // Pages are searched in order, and the first measure with the number wins. The page index is
    // returned both ways.
    for (const PageRecord& page : model->pages)
        for (uint16_t s = 0; s < page.systemCount; ++s) {
            const SystemRecord& system = page.systems[s];
            if (system.staffCount == 0)
                continue;
            const StaffRecord& staff = system.staves[0];
            for (uint16_t m = 0; m < staff.measureCount; ++m)
                if (staff.measures[m].measureNumber == measureNumber) {
                    if (box)
                        *box = MeasureBox(staff.measures[m], system);
                    if (pageIndex)
                        *pageIndex = page.pageIndex;
                    return page.pageIndex;
                }
        }
    return -1;
}

int LastMeasureOnPage(const ScoreModel* model, int pageIndex, int* x, int* y)
{
    return MeasureOnPage(model, pageIndex, x, y, true);
}

int FirstMeasureOnPage(const ScoreModel* model, int pageIndex, int* x, int* y)
{
    return MeasureOnPage(model, pageIndex, x, y, false);
}

int GetPageHighlight(const ScoreContext* context, int pageIndex, std::vector<Rect16>* rectangles)
{
    if (rectangles)
        rectangles->clear();
    if (!context || !context->model || !rectangles)
        return 0;
    const int startPage = PositionPage(context->start);
    const int endPage = PositionPage(context->end);
    // A page outside the context's page range gets no rectangles.
    if (startPage < 0 || endPage < 0 || pageIndex < startPage || pageIndex > endPage)
        return 0;
    const PageRecord* page = PageAt(context->model, pageIndex);
    if (!page || page->systemCount == 0)
        return 0;

    // The first system of the range on this page.
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    // The cursor moves a page at a time to find where the range first enters this page, and stops
    // if it cannot advance.
    while (PositionPage(cursor.position) < pageIndex)
        if (AdvanceCursor(context, kLevelPage, &cursor, &cursor, 1) != 1)
            break;
    if (PositionPage(cursor.position) != pageIndex || !cursor.position.system)
        return 0;
    const int firstSystem = cursor.position.system->indexInPage;
    int lastSystem = page->systemCount - 1;
    // On the end page the rectangles stop at the end system.
    if (pageIndex == endPage && context->end.system)
        lastSystem = std::min<int>(lastSystem, context->end.system->indexInPage);

    std::vector<int> voices;
    // With voices chosen, there is one rectangle per voice per system, taken from that voice's
    // staff. Without them there is one per system.
    if (context->voiceMask > 0) {
        for (int voice = 0; voice < kMaskBits; ++voice)
            if (static_cast<uint32_t>(context->voiceMask) & MaskBit(voice))
                voices.push_back(voice);
    } else {
        voices.push_back(-1);
    }
    for (int voice : voices) {
        for (int s = firstSystem; s <= lastSystem; ++s) {
            const SystemRecord& system = page->systems[s];
            Rect16 rect = system.rect;
            const StaffRecord* staff = system.staffCount > 0 ? &system.staves[0] : nullptr;
            if (voice >= 0) {
                staff = VoiceStaff(system, voice);
                if (!staff)
                    continue;
                rect = staff->rect;
            }
            const bool startsHere = &system == context->start.system;
            const bool endsHere = &system == context->end.system;
            // The start system is trimmed on the left, unless the range starts at the first
            // measure of the line with no element.
            if (startsHere) {
                const bool atSystemStart = !context->start.element && context->start.measure &&
                                           context->start.measure->indexInStaff == 0;
                if (!atSystemStart)
                    rect.left = context->start.element ? context->start.element->rect.left
                                                       : context->start.measure ? context->start.measure->rect.left
                                                                                : rect.left;
            }
            // The end system stops at the end element's right edge, or its note range's left edge
            // when that lies further right. A system that only starts the range runs to its
            // staff's last measure.
            if (startsHere || endsHere) {
                if (endsHere) {
                    if (const ElementRecord* element = context->end.element)
                        rect.right = std::max(element->rect.right, element->noteRange.left);
                    else if (context->end.measure)
                        rect.right = context->end.measure->rect.right;
                } else if (staff && staff->measureCount > 0) {
                    rect.right = staff->measures[staff->measureCount - 1].rect.right;
                }
            }
            rectangles->push_back(rect);
        }
    }
    return static_cast<int>(rectangles->size());
}

int GetPageHighlight(int pageIndex, std::vector<Rect16>* rectangles)
{
    return GetPageHighlight(CurrentScoreContext(), pageIndex, rectangles);
}

void ComputeExtents(ScoreContext* context)
{
    if (!context || !context->model)
        return;
    Extents extents;
    int32_t* v = extents.values;
    // Values 12 and 13 are minima, so they start at the largest int.
    v[12] = INT32_MAX;
    v[13] = INT32_MAX;
    const bool byVoice = context->voiceMask > 0;
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    const PageRecord* spanPage = nullptr;
    int spanTop = INT32_MAX;
    int spanBottom = 0;
    // Value 11 is the tallest span of systems within one page, measured from the highest top to
    // the lowest bottom.
    const auto closeSpan = [&] {
        if (spanPage && spanBottom >= spanTop)
            v[11] = std::max(v[11], spanBottom - spanTop);
    };
    const LayoutMeasure* previous = nullptr;
    bool more = cursor.itemCount > 0;
    while (more) {
        const ScorePosition& position = cursor.position;
        const SystemRecord* system = position.system;
        const StaffRecord* staff = position.staff;
        const LayoutMeasure* measure = position.measure;
        if (system && staff && measure) {
            const int systemHeight = system->rect.bottom - system->rect.top;
            v[0] = std::max(v[0], systemHeight);
            v[1] = std::max(v[1], systemHeight - system->topTrim - system->bottomTrim);
            // On the end staff the line ends at the end measure; elsewhere it ends at the staff's
            // last measure.
            const LayoutMeasure* lastOnLine = staff == context->end.staff && context->end.measure
                                                  ? context->end.measure
                                                  : (staff->measureCount > 0 ? &staff->measures[staff->measureCount - 1] : measure);
            v[2] = std::max(v[2], lastOnLine->rect.right - measure->rect.left);
            v[3] = std::max(v[3], lastOnLine->rect.right - system->rect.left);
            const int measureHeight = measure->rect.bottom - measure->rect.top;
            v[4] = std::max(v[4], measureHeight);
            v[5] = std::max(v[5], measureHeight - staff->topTrim - staff->bottomTrim);
            const int width = measure->rect.right - measure->rect.left;
            v[6] = std::max(v[6], width);
            // Only measures following each other on the same staff form a pair.
            if (previous && previous->parent == staff) {
                v[7] = std::max(v[7], width + previous->rect.right - previous->rect.left);
                v[8] = std::max(v[8], measure->rect.right - previous->rect.left);
            }
            v[9] = std::max(v[9], byVoice ? staff->topTrim : system->topTrim);
            v[10] = std::max(v[10], byVoice ? staff->bottomTrim : system->bottomTrim);
            v[12] = std::min<int32_t>(v[12], system->rect.left);
            v[13] = std::min<int32_t>(v[13], system->rect.top);
            if (system->parent != spanPage) {
                closeSpan();
                spanPage = system->parent;
                spanTop = INT32_MAX;
                spanBottom = 0;
            }
            spanTop = std::min<int>(spanTop, system->rect.top);
            spanBottom = std::max<int>(spanBottom, system->rect.bottom);
            previous = measure;
        }
        more = AdvanceCursor(context, kLevelMeasure, &cursor, &cursor, 0) == 1;
    }
    closeSpan();
    // Value 11 always gets 800 added, even when no span was found.
    v[11] += 800;
    // With no measures the minima fall back to 0.
    if (v[12] == INT32_MAX)
        v[12] = 0;
    if (v[13] == INT32_MAX)
        v[13] = 0;
    context->extents = extents;
}

const Extents* GetCurrentExtents()
{
    ScoreContext* context = CurrentScoreContext();
    if (!context)
        return nullptr;
    // Extents are computed lazily and kept in the context until they are no longer valid.
    if (!context->extents.Valid())
        ComputeExtents(context);
    return &context->extents;
}

int NextSectionName(const ScoreModel* model, bool reset, std::string* name, int* index, bool* separator)
{
    // A reset sets the index to -1 and returns nothing. Each later call moves to the next section,
    // and past the last one the index stays at the section count and 0 is returned.
    if (reset) {
        if (index)
            *index = -1;
        return 0;
    }
    if (!model || !index)
        return 0;
    const int next = std::max(-1, *index) + 1;
    if (static_cast<size_t>(next) >= model->sections.size()) {
        *index = static_cast<int>(model->sections.size());
        return 0;
    }
    *index = next;
    const SectionEntry& section = model->sections[static_cast<size_t>(next)];
    if (name)
        *name = section.name;
    if (separator)
        *separator = section.kind == 1 && next > 0 && model->sections[static_cast<size_t>(next) - 1].kind == 0;
    return 1;
}

namespace {

// The element a section path names, or none.
const ElementRecord* ElementAtPath(const ScoreModel& model, const uint8_t path[5])
{
    // The path's five bytes are page, system, staff, measure and element, each checked against the
    // count at its level.
    const PageRecord* page = PageAt(&model, path[0]);
    if (!page || path[1] >= page->systemCount)
        return nullptr;
    const SystemRecord& system = page->systems[path[1]];
    if (path[2] >= system.staffCount)
        return nullptr;
    const StaffRecord& staff = system.staves[path[2]];
    if (path[3] >= staff.measureCount)
        return nullptr;
    const LayoutMeasure& measure = staff.measures[path[3]];
    if (path[4] >= measure.elementCount)
        return nullptr;
    return &measure.elements[path[4]];
}

} // namespace

ScoreContext* OpenSection(ScoreModel* model, int index)
{
    if (!model || index < 0)
        return nullptr;
    // Indexes below the section count open sections; any other index is looked up as a user region
    // id.
    if (static_cast<size_t>(index) < model->sections.size()) {
        const SectionEntry& section = model->sections[static_cast<size_t>(index)];
        const ElementRecord* start = ElementAtPath(*model, section.start);
        const ElementRecord* end = ElementAtPath(*model, section.end);
        if (!start || !end)
            return nullptr;
        const int kind = section.kind == 1 ? kContextSectionSecondGroup : kContextSectionFirstGroup;
        // The context spans from the start element's note range to the end element's, across the
        // pages named by the two paths.
        ScoreContext* context = OpenContext(kind, Rect16{}, 0, model, nullptr, start->noteRange, end->noteRange,
                                            section.name, section.start[0], section.end[0]);
        if (!context)
            return nullptr;
        return SetCurrentContext(context, kind);
    }
    ScoreModelState& state = ModelState(*model);
    for (const std::unique_ptr<ScoreContext>& region : state.userRegions)
        if (region->id == index)
            return SetCurrentContext(region.get(), kContextUserRegion);
    return nullptr;
}

int AddUserRegion(ScoreModel* model, ScoreContext* context, std::string* label)
{
    if (!context)
        context = CurrentScoreContext();
    if (!model || !context || context->model != model)
        return -1;
    ScoreModelState& state = ModelState(*model);
    // A context that already has an id is stored already, so it is not added twice.
    if (context->id >= 0) {
        if (label)
            *label = context->label;
        return context->id;
    }
    if (state.userRegions.size() >= static_cast<size_t>(kMaxUserRegions) || state.nextRegionId > INT16_MAX)
        return -1;
    try {
        // Reserving first means `emplace_back` below need not allocate. A failure then happens
        // before the context's id is changed.
        state.userRegions.reserve(state.userRegions.size() + 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    context->id = static_cast<int16_t>(state.nextRegionId++);
    context->sharedLabel = false;
    // From here `state.userRegions` owns the context.
    state.userRegions.emplace_back(context);
    if (label)
        *label = context->label;
    return context->id;
}

int SelectPartVoices(int menuRow, int entry)
{
    ScoreContext* context = CurrentScoreContext();
    if (!context || !context->model)
        return 1;
    const std::vector<MenuEntry>& menu = menuRow == 1 ? context->model->lyricLineMenu : context->model->partMenu;
    if (entry < 0 || static_cast<size_t>(entry) >= menu.size())
        return 1;
    // Part menu entry 0 carries mask 0, which means no voice is chosen.
    SetVoiceMask(context, menu[static_cast<size_t>(entry)].mask);
    return 0;
}

int FindSource(uint32_t recordingIdentity, const ScoreModel* model, int* sourceValue)
{
    // Without a model, the current source's model is used.
    if (!model)
        model = GetCurrentSource(nullptr);
    if (!model)
        return -1;
    for (size_t i = 0; i < model->timingSources.size(); ++i) {
        const TimingSource& source = model->timingSources[i];
        // Sources with identity 0 never match. A requested identity of 0 matches the first source
        // that has one. The result is one-based, and -1 when nothing matches.
        if (source.recordingIdentity != 0 && (recordingIdentity == 0 || source.recordingIdentity == recordingIdentity)) {
            if (sourceValue)
                *sourceValue = source.sourceValue;
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

uint32_t GetSourceInfo(int index, const ScoreModel* model, int* sourceValue, int* kind, int* zero)
{
    // `zero` is always set to 0.
    if (zero)
        *zero = 0;
    // Unlike FindSource's result, this index is zero-based. An invalid one returns 0 and leaves
    // the other outputs untouched.
    if (!model || index < 0 || static_cast<size_t>(index) >= model->timingSources.size())
        return 0;
    const TimingSource& source = model->timingSources[static_cast<size_t>(index)];
    if (sourceValue)
        *sourceValue = source.sourceValue;
    if (kind)
        *kind = source.kind;
    return source.recordingIdentity;
}

} // namespace score
