// Reader of the page layout ("mmbd"): builds the six-level layout tree with
// its rectangles, measure numbers, note, lyric and chord boxes.
#include "score/model/scoremodel_readers.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace score::scoredata {

namespace {

// Records of one kind, stored back to back up to the total the header
// announced; the array never grows past it, so pointers into it stay valid.
template <typename Record>
class RecordStore {
public:
    // The constructor clears the target vector and reserves the announced total. Add does not
    // check HasRoom itself, but every caller tests it (or the free room) first. push_back
    // therefore never reallocates, and the pointers handed out by Next and Add stay valid for the
    // whole read.
    RecordStore(std::vector<Record>* records, size_t capacity) : records_(records), capacity_(capacity)
    {
        records_->clear();
        records_->reserve(capacity);
    }
    bool HasRoom() const { return records_->size() < capacity_; }
    // Next is where the next record will be stored. Parents take it as the start of their run of
    // children before any child is added, so an empty run still gets a valid pointer.
    Record* Next() { return records_->data() + records_->size(); }
    Record* Add(const Record& record)
    {
        records_->push_back(record);
        return &records_->back();
    }
    size_t Size() const { return records_->size(); }
    size_t Capacity() const { return capacity_; }
    Record& At(size_t index) { return (*records_)[index]; }

private:
    std::vector<Record>* records_;
    size_t capacity_;
};

// A LayoutReader is built for one ReadLayout call. It reads pages in order and nests systems,
// staves, measures, elements and notes inside them. Every kind of record goes into its own flat
// array in the model. A parent keeps a pointer to its first child plus a count that grows as each
// child is stored. Non-fatal problems are recorded in outcome_ instead of stopping the read.
class LayoutReader {
public:
    LayoutReader(ScoreModel& model, Outcome& outcome) : model_(model), outcome_(outcome) {}

    int Read(ByteCursor& in);

private:
    int ReadPage(ByteCursor& in, int pageIndex, PageRecord* page);
    void ReadChordBoxes(ByteCursor& block, int count, PageRecord* page);
    void ReadHotspots(ByteCursor& block, int count, PageRecord* page);
    void ReadAccents(ByteCursor& block, PageRecord* page);
    void ReadSystem(ByteCursor& block, bool store, PageRecord* page, uint8_t indexInPage);
    // Each returns false when the block ended inside the record or its
    // children; what was read before stays, with the counts lowered.
    bool ReadStaff(ByteCursor& block, SystemRecord* system, uint8_t indexInSystem, const SystemRecord& frame,
                   StaffRecord** stored);
    bool ReadMeasure(ByteCursor& block, StaffRecord* staff, const StaffRecord& frame, uint8_t indexInStaff,
                     int64_t* left);
    bool ReadElement(ByteCursor& block, LayoutMeasure* measure, const StaffRecord& staff, const LayoutMeasure& frame,
                     uint8_t indexInMeasure, int64_t* left, int64_t lyricBase, int64_t* rangeMin, int64_t* rangeMax);

    // Fit clamps a value to 16 bits through Fit16 and records damage when the value did not fit.
    uint16_t Fit(int64_t value)
    {
        bool damaged = false;
        uint16_t fitted = Fit16(value, &damaged);
        outcome_.NoteIf(damaged, kScoreDataDamaged);
        return fitted;
    }
    int32_t Fit32(int64_t value)
    {
        bool damaged = false;
        int32_t fitted = scoredata::Fit32(value, &damaged);
        outcome_.NoteIf(damaged, kScoreDataDamaged);
        return fitted;
    }
    // Shape of a note value (none when the tables lack it).
    const NoteShape* ShapeOf(int noteValueIndex) const
    {
        if (noteValueIndex < 0 || static_cast<size_t>(noteValueIndex) >= model_.noteValues.size())
            return nullptr;
        size_t shape = model_.noteValues[static_cast<size_t>(noteValueIndex)].shapeIndex;
        return shape < model_.noteShapes.size() ? &model_.noteShapes[shape] : nullptr;
    }

    ScoreModel& model_;
    Outcome& outcome_;
    std::optional<RecordStore<SystemRecord>> systems_;
    std::optional<RecordStore<StaffRecord>> staves_;
    std::optional<RecordStore<StaffSign>> signs_;
    std::optional<RecordStore<LayoutMeasure>> measures_;
    std::optional<RecordStore<ElementRecord>> elements_;
    std::optional<RecordStore<NoteRecord>> notes_;
    std::optional<RecordStore<ChordBox>> chordBoxes_;
    std::optional<RecordStore<Hotspot>> hotspots_;
    std::optional<RecordStore<LyricBox>> lyricBoxes_;
    // pageRecordLength_ counts the two 16-bit block lengths that follow a page's fields. ReadPage
    // therefore takes pageRecordLength_ - 4 bytes as the fields.
    uint8_t pageRecordLength_ = 0;
    int16_t lyricLineHeight_ = 0;
    // runningMeasureNumber_ is the number the next measure read will get. It starts from header
    // total 10 and is reset to the system's starting number for each staff.
    int runningMeasureNumber_ = 0;
    // The element before the current one in the current staff, for the
    // right edge of its lyric boxes.
    ElementRecord* previousElement_ = nullptr;
};

// The header is three bytes (header length, page record length, page count) followed by
// headerLength - 3 bytes of totals. Then the pages follow back to back.
int LayoutReader::Read(ByteCursor& in)
{
    uint8_t headerLength = in.U8();
    pageRecordLength_ = in.U8();
    uint8_t pageCount = in.U8();
    // A header length of zero is fatal. A length of 1 or 2 is recorded as damage, and reading goes
    // on with an empty totals block.
    if (!in.Ok() || headerLength == 0)
        return kScoreDataShortRead;
    if (headerLength < 3)
        outcome_.Note(kScoreDataDamaged);
    ByteCursor totalsBytes = in.Block(headerLength >= 3 ? headerLength - 3u : 0u);
    if (!in.Ok())
        return kScoreDataShortRead;
    RecordFields totals(totalsBytes);
    // The totals hold eleven values, in order: systems, staves, signs, measures, elements, notes,
    // chord boxes, hotspots, lyric boxes, lyric line height and first measure number. Only the
    // note total (index 5) is 32-bit; the rest are 16-bit.
    int64_t counts[11];
    for (int i = 0; i < 11; ++i)
        counts[i] = i == 5 ? int64_t{totals.S32()} : int64_t{totals.S16()};
    lyricLineHeight_ = static_cast<int16_t>(counts[9]);
    runningMeasureNumber_ = static_cast<int16_t>(counts[10]);
    // Negative totals hold nothing; no total can exceed what the bytes can
    // describe (each record takes at least one byte, a note two).
    const int64_t bytes = static_cast<int64_t>(in.Remaining());
    // As an example, a total of 500 with 600 bytes left and a smallest size of 2 gives min(500,
    // 300) = 300 slots.
    auto capacity = [&](int64_t total, int64_t smallest) -> size_t {
        if (total < 0) {
            outcome_.Note(kScoreDataDamaged);
            return 0;
        }
        return static_cast<size_t>(std::min(total, bytes / smallest));
    };
    systems_.emplace(&model_.systems, capacity(counts[0], 2));
    staves_.emplace(&model_.staves, capacity(counts[1], 1));
    signs_.emplace(&model_.staffSigns, capacity(counts[2], 3));
    measures_.emplace(&model_.layoutMeasures, capacity(counts[3], 2));
    elements_.emplace(&model_.elements, capacity(counts[4], 3));
    notes_.emplace(&model_.notes, capacity(counts[5], 2));
    chordBoxes_.emplace(&model_.chordBoxes, capacity(counts[6], 5));
    hotspots_.emplace(&model_.hotspots, capacity(counts[7], 3));
    // Lyric boxes are made from elements, not read: bounded by their total alone.
    lyricBoxes_.emplace(&model_.lyricBoxes, counts[8] < 0 ? 0 : static_cast<size_t>(counts[8]));
    if (counts[8] < 0)
        outcome_.Note(kScoreDataDamaged);
    model_.lyricLineHeight = lyricLineHeight_;

    // Pages are reserved up front so that the PageRecord addresses held by systems and chord boxes
    // stay valid as later pages are added.
    model_.pages.clear();
    model_.pages.reserve(pageCount);
    for (int p = 0; p < pageCount; ++p) {
        model_.pages.emplace_back();
        // A fatal page result stops the read. Pages already read stay in the model.
        int result = ReadPage(in, p, &model_.pages.back());
        if (result < 0)
            return result;
    }
    return kScoreDataOk;
}

// A page is made of its fields, two 16-bit block lengths, the chord block, the hotspot block, one
// length-prefixed block per system, and finally a length-prefixed accent block.
int LayoutReader::ReadPage(ByteCursor& in, int pageIndex, PageRecord* page)
{
    page->parent = &model_;
    page->pageIndex = static_cast<uint8_t>(pageIndex);
    if (pageRecordLength_ < 4)
        outcome_.Note(kScoreDataDamaged);
    // The fields come from their own block, so a record longer or shorter than the fields known
    // here still leaves the cursor aligned.
    ByteCursor fieldBytes = in.Block(pageRecordLength_ >= 4 ? pageRecordLength_ - 4u : 0u);
    uint16_t chordBlockLength = in.U16();
    uint16_t hotspotBlockLength = in.U16();
    if (!in.Ok())
        return kScoreDataShortRead;
    RecordFields fields(fieldBytes);
    page->valueP = static_cast<int32_t>(Twips(fields.S16()));
    page->valueQ = static_cast<int32_t>(Twips(fields.S16()));
    uint16_t left = fields.U16();
    uint16_t right = fields.U16();
    uint16_t top = fields.U16();
    uint16_t bottom = fields.U16();
    page->rect = Rect16{Fit(Twips(left)), Fit(Twips(top)), Fit(Twips(right)), Fit(Twips(bottom))};
    int systemCount = fields.U8();
    int chordBoxCount = fields.U8();
    int hotspotCount = fields.U8();

    // Start pointers are set even when nothing will be added; the counts are set from what was
    // actually stored.
    page->chordBoxes = chordBoxes_->Next();
    if (chordBlockLength != 0) {
        ByteCursor block = in.Block(chordBlockLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        ReadChordBoxes(block, chordBoxCount, page);
    }

    page->hotspots = hotspots_->Next();
    if (hotspotBlockLength != 0) {
        ByteCursor block = in.Block(hotspotBlockLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        ReadHotspots(block, hotspotCount, page);
    } else if (hotspotCount != 0) {
        outcome_.Note(kScoreDataMissing);
    }

    page->systems = systems_->Next();
    page->firstNote = notes_->Next();
    page->firstSign = signs_->Next();
    // The store sizes taken before the systems give the page's note and sign counts, which cover
    // every staff of every system on the page.
    size_t firstNote = notes_->Size();
    size_t firstSign = signs_->Size();
    for (int s = 0; s < systemCount; ++s) {
        uint16_t length = in.U16();
        if (!in.Ok())
            return kScoreDataShortRead;
        if (length == 1)
            outcome_.Note(kScoreDataDamaged);
        // A system length includes its own two bytes. A length of 1 is damage, and both 1 and 0
        // give an empty block.
        ByteCursor block = in.Block(length >= 2 ? length - 2u : 0u);
        if (!in.Ok())
            return kScoreDataShortRead;
        // When no system slot is left, ReadSystem still parses the block with store false, so its
        // bytes are consumed. Nothing below it is stored, because its staves get a null system.
        bool store = systems_->HasRoom();
        if (!store)
            outcome_.Note(kScoreDataMissing);
        ReadSystem(block, store, page, static_cast<uint8_t>(s));
    }
    page->noteCount = static_cast<uint32_t>(notes_->Size() - firstNote);
    page->signCount = static_cast<uint16_t>(signs_->Size() - firstSign);

    // The accent block comes after the systems because it indexes the page's notes, and noteCount
    // has to be set before it is read. Its length includes itself, so a length of 2 or less holds
    // no entries.
    uint16_t accentLength = in.U16();
    if (!in.Ok())
        return kScoreDataShortRead;
    if (accentLength == 1)
        outcome_.Note(kScoreDataDamaged);
    if (accentLength > 2) {
        ByteCursor block = in.Block(accentLength - 2u);
        if (!in.Ok())
            return kScoreDataShortRead;
        ReadAccents(block, page);
    }
    return kScoreDataOk;
}

void LayoutReader::ReadChordBoxes(ByteCursor& block, int count, PageRecord* page)
{
    // A block for a kind the header gave no room for is passed over.
    int read = 0;
    // Each box is five varints: x, y, width, height and chord number. The loop stops at the first
    // incomplete box or when the store is full. The block was already cut from the page, so bytes
    // left unread never disturb what follows.
    for (int i = 0; i < count; ++i) {
        uint16_t x = block.Varint16();
        uint16_t y = block.Varint16();
        uint16_t width = block.Varint16();
        uint16_t height = block.Varint16();
        int16_t chord = static_cast<int16_t>(block.Varint16());
        if (!block.Ok() || !chordBoxes_->HasRoom())
            break;
        ChordBox box;
        box.rect = Rect16{Fit(Twips(x)), Fit(Twips(y)), Fit(Twips(x) + Twips(width)), Fit(Twips(y) + Twips(height))};
        box.chordNumber = chord;
        box.pageIndex = page->pageIndex;
        chordBoxes_->Add(box);
        ++read;
    }
    if (read < count)
        outcome_.Note(kScoreDataMissing);
    page->chordBoxCount = static_cast<uint16_t>(read);
}

void LayoutReader::ReadHotspots(ByteCursor& block, int count, PageRecord* page)
{
    int read = 0;
    // Each hotspot is three varints. Its size comes from its definition's width and height. A
    // hotspot with an unknown definition is skipped and recorded as missing, and it is left out of
    // the page count.
    for (int i = 0; i < count; ++i) {
        uint16_t definition = block.Varint16();
        uint16_t x = block.Varint16();
        uint16_t y = block.Varint16();
        if (!block.Ok() || !hotspots_->HasRoom()) {
            outcome_.Note(kScoreDataMissing);
            break;
        }
        if (definition >= model_.hotspotDefs.size()) {
            outcome_.Note(kScoreDataMissing);
            continue;
        }
        const HotspotDef& def = model_.hotspotDefs[definition];
        Hotspot spot;
        spot.rect = Rect16{Fit(Twips(x)), Fit(Twips(y)), Fit(Twips(x) + def.width), Fit(Twips(y) + def.height)};
        spot.definitionIndex = definition;
        hotspots_->Add(spot);
        ++read;
    }
    page->hotspotCount = static_cast<uint16_t>(read);
}

// The block holds groups of a level byte, a varint count, and that many varint note indices
// relative to the page's first note. A truncated group records missing data and ends the block.
void LayoutReader::ReadAccents(ByteCursor& block, PageRecord* page)
{
    while (!block.AtEnd()) {
        uint8_t level = block.U8();
        uint32_t count = block.Varint32();
        for (uint32_t i = 0; i < count && block.Ok(); ++i) {
            uint32_t index = block.Varint32();
            if (!block.Ok())
                break;
            // Checking against noteCount means only this page's own notes can get an accent level.
            if (index < page->noteCount)
                page->firstNote[index].accentLevel = level;
            else
                outcome_.Note(kScoreDataMissing);
        }
        if (!block.Ok()) {
            outcome_.Note(kScoreDataMissing);
            return;
        }
    }
}

// A system is four varints (inner left and right, outer left and right) and a staff count. Its top
// and bottom are derived afterwards from its staves. The local frame lets the staves be read even
// when the system itself is not stored.
void LayoutReader::ReadSystem(ByteCursor& block, bool store, PageRecord* page, uint8_t indexInPage)
{
    SystemRecord frame;
    frame.parent = page;
    frame.indexInPage = indexInPage;
    int64_t innerLeft = Twips(block.Varint16());
    int64_t innerRight = Twips(block.Varint16());
    int64_t left = Twips(block.Varint16());
    int64_t right = Twips(block.Varint16());
    int staffCount = block.U8();
    if (!block.Ok()) {
        outcome_.Note(kScoreDataMissing);
        staffCount = 0;
    }
    frame.inner.left = Fit(innerLeft);
    frame.inner.right = Fit(innerRight);
    frame.rect.left = Fit(left);
    frame.rect.right = Fit(right);

    SystemRecord* system = nullptr;
    if (store) {
        system = systems_->Add(frame);
        system->staves = staves_->Next();
        ++page->systemCount;
    }
    // The staff tops and bottoms are folded into these with min and max. The system's inner top
    // and bottom are then folded in as well.
    int64_t top = 65535;
    int64_t bottom = 0;
    // As an example, with savedNumber 5 and three measures per staff, every staff numbers its
    // measures 5, 6, 7. After the loop, numbering goes on from where the last staff read left it.
    const int savedNumber = runningMeasureNumber_;
    const StaffRecord* firstStaff = nullptr;
    const StaffRecord* lastStaff = nullptr;
    for (int s = 0; s < staffCount; ++s) {
        // Every staff of a system numbers its measures alike.
        runningMeasureNumber_ = savedNumber;
        // Clearing previousElement_ keeps lyric boxes from reaching across staves.
        previousElement_ = nullptr;
        StaffRecord* staff = nullptr;
        bool complete = ReadStaff(block, system, static_cast<uint8_t>(s), frame, &staff);
        if (staff) {
            if (!firstStaff)
                firstStaff = staff;
            lastStaff = staff;
            top = std::min<int64_t>(top, staff->rect.top);
            bottom = std::max<int64_t>(bottom, staff->rect.bottom);
        }
        if (!complete) {
            outcome_.Note(kScoreDataMissing);
            break;
        }
    }
    previousElement_ = nullptr;
    if (!block.AtEnd()) {
        outcome_.Note(kScoreDataMissing);
        block.SkipRest();
    }
    if (!system)
        return;
    // The inner rectangle runs from the first stored staff's top line to the last stored staff's
    // bottom line.
    if (firstStaff) {
        system->inner.top = firstStaff->lines.top;
        system->inner.bottom = lastStaff->lines.bottom;
        system->topTrim = firstStaff->topTrim;
        system->bottomTrim = lastStaff->bottomTrim;
    }
    top = std::min<int64_t>(top, system->inner.top);
    bottom = std::max<int64_t>(bottom, system->inner.bottom);
    system->rect.top = Fit(top);
    system->rect.bottom = Fit(bottom);
}

// The staff fields are four varint16 positions, two trim bytes, two varint32 bound values, a part
// number, a first-measure offset, and the measure and sign counts. The staff's rectangles span the
// system's inner left and right. The staff is stored only when its system was stored and a slot is
// free; otherwise its signs and measures are still parsed so the block stays aligned.
bool LayoutReader::ReadStaff(ByteCursor& block, SystemRecord* system, uint8_t indexInSystem,
                             const SystemRecord& systemFrame, StaffRecord** stored)
{
    *stored = nullptr;
    int64_t linesTop = block.Varint16();
    int64_t linesHeight = block.Varint16();
    int64_t top = block.Varint16();
    int64_t height = block.Varint16();
    int64_t topTrim = Twips(block.U8());
    int64_t bottomTrim = Twips(block.U8());
    int64_t upper = block.Varint32();
    int64_t lowerHeight = block.Varint32();
    uint16_t partNumber = block.U8();
    int64_t firstMeasureOffset = Twips(block.U8());
    int measureCount = block.U8();
    int signCount = block.U8();
    if (!block.Ok())
        return false;

    StaffRecord frame;
    frame.parent = system;
    frame.indexInSystem = indexInSystem;
    frame.partNumber = partNumber;
    frame.rect = Rect16{systemFrame.inner.left, Fit(Twips(top)), systemFrame.inner.right, Fit(Twips(top + height))};
    frame.lines = Rect16{systemFrame.inner.left, Fit(Twips(linesTop)), systemFrame.inner.right,
                         Fit(Twips(linesTop + linesHeight))};
    frame.topTrim = static_cast<int32_t>(topTrim);
    frame.bottomTrim = static_cast<int32_t>(bottomTrim);
    frame.upperBound = Fit32(Twips(upper));
    frame.lowerBound = Fit32(Twips(upper + lowerHeight));

    StaffRecord* staff = nullptr;
    if (system && staves_->HasRoom()) {
        staff = staves_->Add(frame);
        staff->measures = measures_->Next();
        ++system->staffCount;
    } else if (system) {
        outcome_.Note(kScoreDataMissing);
    }
    *stored = staff;

    bool complete = true;
    for (int i = 0; i < signCount && complete; ++i) {
        int64_t left = Twips(block.Varint16());
        int64_t right = Twips(block.Varint16());
        uint8_t kind = block.U8();
        if (!block.Ok()) {
            complete = false;
            break;
        }
        if (!staff)
            continue;
        if (!signs_->HasRoom()) {
            outcome_.Note(kScoreDataMissing);
            continue;
        }
        int64_t signTop = frame.lines.top;
        int64_t signBottom = frame.lines.bottom;
        if (kind >= 224) {
            signBottom = frame.rect.bottom;
        } else if (kind & 16) {
            signTop = int64_t{frame.rect.bottom} - 2 * (int64_t{frame.lines.bottom} - frame.lines.top);
            signBottom = frame.rect.bottom;
        }
        signs_->Add(StaffSign{Rect16{Fit(left), Fit(signTop), Fit(right), Fit(signBottom)}, kind});
    }

    // Measures are laid out left to right from the system's inner left plus the offset. Each
    // measure's right edge becomes the next measure's left.
    int64_t left = int64_t{systemFrame.inner.left} + firstMeasureOffset;
    for (int m = 0; m < measureCount && complete; ++m)
        complete = ReadMeasure(block, staff, frame, static_cast<uint8_t>(m), &left);

    // The staff rectangle is widened so it always contains its lines.
    if (staff) {
        staff->rect.top = std::min(staff->rect.top, staff->lines.top);
        staff->rect.bottom = std::max(staff->rect.bottom, staff->lines.bottom);
    }
    return complete;
}

// A measure is a varint32 width and a count byte. When bit 0x80 is set, the low seven bits are the
// element count, followed by a verse count byte and a varint32 lyric base offset. For example,
// 0x83 means three elements in extended form.
bool LayoutReader::ReadMeasure(ByteCursor& block, StaffRecord* staff, const StaffRecord& staffFrame,
                               uint8_t indexInStaff, int64_t* left)
{
    int64_t width = block.Varint32();
    uint8_t countByte = block.U8();
    int elementCount = countByte;
    int verseCount = 0;
    int64_t lyricBaseOffset = 0;
    bool extended = (countByte & 0x80) != 0;
    if (extended) {
        elementCount = countByte & 0x7F;
        verseCount = block.U8();
        lyricBaseOffset = block.Varint32();
    }
    if (!block.Ok())
        return false;

    LayoutMeasure frame;
    frame.parent = staff;
    frame.indexInStaff = indexInStaff;
    frame.verseCount = static_cast<uint8_t>(verseCount);
    int64_t measureLeft = *left;
    int64_t measureRight = measureLeft + Twips(width);
    frame.rect = Rect16{Fit(measureLeft), staffFrame.rect.top, Fit(measureRight), staffFrame.rect.bottom};
    frame.hitRect = Rect16{frame.rect.left, staffFrame.lines.top, frame.rect.right, staffFrame.lines.bottom};
    frame.measureNumber = static_cast<int16_t>(runningMeasureNumber_);
    runningMeasureNumber_ = static_cast<int16_t>(runningMeasureNumber_ + 1);
    *left = measureRight;

    LayoutMeasure* measure = nullptr;
    if (staff && measures_->HasRoom()) {
        measure = measures_->Add(frame);
        measure->elements = elements_->Next();
        ++staff->measureCount;
    } else if (staff) {
        outcome_.Note(kScoreDataMissing);
    }

    // The lyric base lies the offset below the staff's bottom line. In non-extended form it is 0,
    // but the verse count is then also 0, so no boxes are made.
    int64_t lyricBase = extended ? int64_t{staffFrame.lines.bottom} + Twips(lyricBaseOffset) : 0;
    // rangeMin and rangeMax are shared by all elements of this measure. A rangeMax of 0 means no
    // note has been seen yet.
    int64_t rangeMin = 2147483647;
    int64_t rangeMax = 0;
    int64_t elementLeft = measureLeft;
    bool complete = true;
    for (int e = 0; e < elementCount && complete; ++e)
        complete = ReadElement(block, measure, staffFrame, frame, static_cast<uint8_t>(e), &elementLeft, lyricBase,
                               &rangeMin, &rangeMax);

    if (measure) {
        measure->rect.top = std::min(measure->rect.top, staffFrame.lines.top);
        measure->rect.bottom = std::max(measure->rect.bottom, staffFrame.lines.bottom);
    }
    return complete;
}

// An element is a column, a width and a flags byte. The low six bits of the flags give the note
// count (up to 63), bit 64 marks displaced notes, and bit 128 marks lyric boxes.
bool LayoutReader::ReadElement(ByteCursor& block, LayoutMeasure* measure, const StaffRecord& staff,
                               const LayoutMeasure& measureFrame, uint8_t indexInMeasure, int64_t* left,
                               int64_t lyricBase, int64_t* rangeMin, int64_t* rangeMax)
{
    int64_t column = block.Varint16();
    int64_t width = block.Varint16();
    uint8_t flags = block.U8();
    if (!block.Ok())
        return false;
    const int noteCount = flags & 63;
    const bool displaced = (flags & 64) != 0;
    const bool hasLyricBoxes = (flags & 128) != 0;

    int64_t elementLeft = *left;
    int64_t noteColumn = elementLeft + Twips(column);
    int64_t elementRight = elementLeft + Twips(width);
    *left = elementRight;

    ElementRecord frame;
    frame.parent = measure;
    frame.indexInMeasure = indexInMeasure;
    frame.rect = Rect16{Fit(elementLeft), Fit(staff.upperBound), Fit(elementRight), Fit(staff.lowerBound)};
    // Until notes are read, the note range is 100 wide from the note column and spans the
    // measure's hit rectangle vertically.
    frame.noteRange = Rect16{Fit(noteColumn), measureFrame.hitRect.top, Fit(noteColumn + 100), measureFrame.hitRect.bottom};

    ElementRecord* element = nullptr;
    if (measure && elements_->HasRoom()) {
        element = elements_->Add(frame);
        element->notes = notes_->Next();
        ++measure->elementCount;
    } else if (measure) {
        outcome_.Note(kScoreDataMissing);
    }

    // A lone note gets extra room: its top moves up by 20, and its bottom is its shape height plus
    // 60 below that top. For example, with staff top S and Twips(y) T, the box spans S+T-20 to
    // S+T+240 for a shape height of 200. With several notes it spans S+T to S+T+220.
    const int64_t d1 = noteCount == 1 ? 20 : 0;
    const int64_t d2 = noteCount == 1 ? 60 : 20;
    for (int n = 0; n < noteCount; ++n) {
        int64_t y = block.Varint16();
        int noteValue = static_cast<int16_t>(block.Varint16());
        if (!block.Ok())
            return false;
        // Notes of an element that was not stored are still parsed, so the following bytes stay
        // aligned.
        if (!element)
            continue;
        if (!notes_->HasRoom()) {
            outcome_.Note(kScoreDataMissing);
            continue;
        }
        // An unknown note value falls back to index 0. If there are no note values at all, ShapeOf
        // returns null and the box gets only the fixed padding.
        if (noteValue < 0 || static_cast<size_t>(noteValue) >= model_.noteValues.size()) {
            noteValue = 0;
            outcome_.Note(kScoreDataMissing);
        }
        const NoteShape* shape = ShapeOf(noteValue);
        int64_t noteLeft = noteColumn - 20;
        int64_t noteTop = int64_t{staff.rect.top} + Twips(y) - d1;
        int64_t noteRight = noteLeft + (shape ? shape->width : 0) + 40;
        int64_t noteBottom = noteTop + (shape ? shape->height : 0) + d2;
        NoteRecord note;
        note.rect = Rect16{Fit(noteLeft), Fit(noteTop), Fit(noteRight), Fit(noteBottom)};
        note.parent = element;
        note.noteValueIndex = static_cast<int16_t>(noteValue);
        notes_->Add(note);
        ++element->noteCount;
        *rangeMin = std::min(*rangeMin, noteLeft);
        *rangeMax = std::max(*rangeMax, noteRight);
    }

    // Displaced entries are an index byte and a varint32 x measured from the element's left. The
    // note is moved and keeps its width: a box at 1000..1300 moved to 900 becomes 900..1200.
    if (displaced) {
        int count = block.U8();
        for (int i = 0; i < count; ++i) {
            uint32_t index = block.U8();
            int64_t x = block.Varint32();
            if (!block.Ok())
                return false;
            if (!element)
                continue;
            // The index is checked against the notes actually stored for this element.
            if (index >= element->noteCount) {
                outcome_.Note(kScoreDataMissing);
                continue;
            }
            NoteRecord& note = element->notes[index];
            int64_t newLeft = elementLeft + Twips(x);
            int64_t shift = newLeft - note.rect.left;
            note.rect.left = Fit(newLeft);
            note.rect.right = Fit(int64_t{note.rect.right} + shift);
            *rangeMin = std::min(*rangeMin, newLeft);
            *rangeMax = std::max(*rangeMax, int64_t{note.rect.right});
        }
        if (!block.Ok())
            return false;
    }
    if (!element)
        return true;

    // The range runs from the measure's leftmost note so far.
    if (*rangeMax != 0) {
        element->noteRange.left = Fit(*rangeMin);
        element->noteRange.right = Fit(*rangeMax);
    }

    // One box is made per verse, stacked upward so the last verse's box ends at lyricBase. For
    // example, with 3 verses, a height of 200 and lyricBase 5000, the box bottoms are 4600, 4800
    // and 5000. Each box extends 20 past the element's right edge.
    if (hasLyricBoxes && measureFrame.verseCount > 0) {
        const int verses = measureFrame.verseCount;
        // The boxes are added all or nothing. If the remaining capacity cannot hold every verse,
        // none are added.
        if (lyricBoxes_->Size() + static_cast<size_t>(verses) > lyricBoxes_->Capacity()) {
            outcome_.Note(kScoreDataMissing);
        } else {
            element->lyricBoxes = lyricBoxes_->Next();
            const int64_t h = lyricLineHeight_;
            for (int k = 0; k < verses; ++k) {
                int64_t boxBottom = lyricBase + h * (k - verses + 1);
                int64_t boxTop = boxBottom - h - (k == 0 ? d1 : 0);
                lyricBoxes_->Add(LyricBox{Rect16{Fit(elementLeft), Fit(boxTop), Fit(elementRight + 20), Fit(boxBottom)}});
            }
        }
    } else if (previousElement_ && previousElement_->lyricBoxes) {
        // A syllable reaches on to the next element's notes.
        const int verses = previousElement_->parent ? previousElement_->parent->verseCount : 0;
        for (int k = 0; k < verses; ++k)
            previousElement_->lyricBoxes[k].rect.right = Fit(int64_t{element->noteRange.right} + 40);
    }
    // Only stored elements become the previous element, because unstored ones return before this
    // point.
    previousElement_ = element;
    return true;
}

} // namespace

// A fatal result from Read wins. Otherwise the result is whatever the recorded damage and
// missing-data notes amount to.
int ReadLayout(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    LayoutReader reader(model, outcome);
    int result = reader.Read(in);
    return result < 0 ? result : outcome.Result();
}

} // namespace score::scoredata
