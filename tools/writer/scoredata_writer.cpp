// Score-data writer: every sub-chunk from a description in twips.
#include "tools/writer/scoredata_writer.h"

#include <algorithm>

namespace mtdwriter {

namespace {

// Sub-chunk contents are big-endian whatever the container.
class Bytes {
public:
    // It keeps only the low 8 bits. U16 and U32 build on it, so they write big-endian and drop any
    // higher bits.
    void U8(uint32_t value) { data_.push_back(static_cast<uint8_t>(value)); }
    void U16(uint32_t value)
    {
        U8(value >> 8);
        U8(value);
    }
    void U32(uint32_t value)
    {
        U16(value >> 16);
        U16(value);
    }
    // 7-bit groups, most significant first; bit 7 on every byte but the last.
    void Varint(uint32_t value)
    {
        // A 32-bit value needs at most five 7-bit groups.
        uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value != 0);
        while (count > 1)
            U8(groups[--count] | 0x80u);
        U8(groups[0]);
    }
    // Negative values go out as their 16-bit two's complement, so −1 becomes 65535, written as
    // 0x83 0xFF 0x7F.
    void Varint16(int32_t value) { Varint(static_cast<uint16_t>(value)); }
    // The text is written NUL-terminated, so an embedded NUL would end the name early for a
    // reader.
    void Text(const std::string& text)
    {
        data_.insert(data_.end(), text.begin(), text.end());
        data_.push_back(0);
    }
    void Append(const std::vector<uint8_t>& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }
    size_t Size() const { return data_.size(); }
    std::vector<uint8_t>& Data() { return data_; }

private:
    std::vector<uint8_t> data_;
};

uint32_t Points(uint32_t twips)
{
    // This division truncates: 19 twips give 0 points and 30 give 1.
    return twips / 20;
}

std::vector<uint8_t> Version(const ScoreDataSpec& spec)
{
    // It is only called when the version is present.
    return {(*spec.version)[0], (*spec.version)[1]};
}

std::vector<uint8_t> Sections(const ScoreDataSpec& spec)
{
    // Kind 0 sections come first, then all other kinds, each keeping its input order. The names
    // and index lists below follow this same order.
    std::vector<const SectionSpec*> ordered;
    for (int kind = 0; kind < 2; ++kind)
        for (const SectionSpec& section : spec.sections)
            if ((section.kind != 0) == (kind == 1))
                ordered.push_back(&section);
    size_t countA
        = std::count_if(spec.sections.begin(), spec.sections.end(), [](const SectionSpec& s) { return s.kind == 0; });
    Bytes names;
    for (const SectionSpec* section : ordered)
        names.Text(section->name);
    Bytes out;
    out.U8(6);
    // The header holds the count of kind 0 sections, then the count of the rest. Counts above 255
    // wrap.
    out.U8(countA);
    out.U8(ordered.size() - countA);
    out.U8(10);
    out.U16(names.Size());
    out.Append(names.Data());
    for (const SectionSpec* section : ordered) {
        for (uint8_t index : section->start)
            out.U8(index);
        for (uint8_t index : section->end)
            out.U8(index);
    }
    return out.Data();
}

std::vector<uint8_t> Notes(const ScoreDataSpec& spec)
{
    Bytes out;
    out.U8(6);
    out.U8(4);
    // Each shape record is 4 bytes, with width and height in whole points truncated to a byte, so
    // 5120 twips or more wrap.
    out.U16(spec.noteShapes.size());
    out.U16(spec.noteValues.size());
    for (const NoteShapeSpec& shape : spec.noteShapes) {
        out.U8(shape.valueKind);
        out.U8(shape.headKind);
        out.U8(Points(shape.width));
        out.U8(Points(shape.height));
    }
    Bytes values;
    for (const NoteValueSpec& value : spec.noteValues) {
        values.Varint16(value.duration);
        values.U8(value.flags);
        values.U8(value.pitch);
        values.Varint16(value.shapeIndex);
    }
    // The values block length includes its own two-byte length field.
    out.U16(values.Size() + 2);
    out.Append(values.Data());
    return out.Data();
}

std::vector<uint8_t> HotspotDefs(const ScoreDataSpec& spec)
{
    Bytes block;
    for (const HotspotDefSpec& def : spec.hotspotDefs) {
        block.U8(def.subKind);
        block.U8(def.actionKind);
        block.Varint16(def.value);
        block.Varint(Points(def.width));
        block.Varint(Points(def.height));
    }
    Bytes out;
    out.U8(5);
    // The block length comes before the record count.
    out.U16(block.Size());
    out.U16(spec.hotspotDefs.size());
    out.Append(block.Data());
    return out.Data();
}

std::vector<uint8_t> Chords(const ScoreDataSpec& spec)
{
    Bytes names;
    Bytes entries;
    for (const ChordSpec& chord : spec.chords) {
        names.Text(chord.name);
        // The flagged layout stores four plain bytes per chord head and adds a header byte.
        // Otherwise root and bass each pack a 5-bit value with the kind in bits 5..7; for example,
        // root 7 with kind 1 gives 0x27.
        if (spec.chordLayoutFlag) {
            entries.U8(chord.root);
            entries.U8(chord.rootKind);
            entries.U8(chord.bass);
            entries.U8(chord.bassKind);
        } else {
            entries.U8((chord.root & 31) | chord.rootKind << 5);
            entries.U8((chord.bass & 31) | chord.bassKind << 5);
        }
        entries.U8(chord.strings.size());
        for (const ChordStringSpec& string : chord.strings) {
            // Each string packs string number with a muted bit, and fret with a finger number, in
            // the same 5 + 3 bit split.
            entries.U8((string.string & 31) | string.muted << 5);
            entries.U8((string.fret & 31) | string.finger << 5);
            entries.U8(string.pitch);
        }
    }
    Bytes out;
    out.U8(spec.chordLayoutFlag ? 7 : 6);
    out.U8(spec.chords.size());
    if (spec.chordLayoutFlag)
        out.U8(1);
    out.U16(names.Size());
    out.U16(entries.Size());
    out.Append(names.Data());
    out.Append(entries.Data());
    return out.Data();
}

std::vector<uint8_t> Parts(const ScoreDataSpec& spec)
{
    Bytes tunings;
    for (const TuningSpec& tuning : spec.tunings) {
        tunings.U8(tuning.key);
        tunings.U8(tuning.pitches.size());
        for (uint8_t pitch : tuning.pitches)
            tunings.U8(pitch);
    }
    Bytes names;
    for (const PartSpec& part : spec.parts)
        names.Text(part.name);
    size_t programs
        = std::count_if(spec.parts.begin(), spec.parts.end(), [](const PartSpec& p) { return p.program.has_value(); });
    Bytes out;
    out.U8(spec.partFlagsByte ? 11 : 10);
    out.U8(8); // part record length P: the fixed part is P + 2 bytes
    out.U8(1); // program record length
    out.U8(spec.parts.size());
    out.U8(spec.tunings.size());
    // Only parts that have a program are counted. Their program bytes follow later in part order.
    out.U8(programs);
    out.U16(names.Size());
    out.U16(tunings.Size());
    // The optional flags byte is present exactly when the header's first byte is 11 rather than
    // 10.
    if (spec.partFlagsByte)
        out.U8(spec.partFlags);
    if (!spec.tunings.empty())
        out.Append(tunings.Data());
    out.Append(names.Data());
    for (const PartSpec& part : spec.parts)
        if (part.program)
            out.U8(*part.program);
    for (size_t i = 0; i < spec.parts.size(); ++i) {
        const PartSpec& part = spec.parts[i];
        Bytes runs;
        for (const RunSpec& run : part.runs) {
            // Each run packs its level into 6 bits, and bit 7 marks that a measure index follows.
            runs.U8((run.level & 63) | (run.measureIndex ? 0x80 : 0));
            if (run.measureIndex)
                runs.Varint(*run.measureIndex);
            runs.Varint16(run.firstElement);
            runs.Varint16(run.elementCount);
        }
        runs.Append(part.runTrailer);
        // The name index defaults to the part's position, matching the order in which the names
        // were written.
        out.U8(part.nameIndex.value_or(static_cast<uint8_t>(i)));
        out.U8((part.valueE & 31) | part.staffPairRole << 5);
        out.U8(part.previewPart);
        out.U8(part.firstTimingSource);
        out.U8(part.valueA);
        out.U8(part.valueB);
        // The runs block length includes its two-byte length field, while the count may be
        // overridden to differ from the runs written.
        out.U16(runs.Size() + 2);
        out.U16(part.announcedRuns.value_or(static_cast<uint16_t>(part.runs.size())));
        out.Append(runs.Data());
    }
    return out.Data();
}

// Each list is a voice mask, an item count and a byte length, followed by its items and trailer.
// Unlike other blocks, the length here does not count itself.
template <typename List, typename WriteItem>
std::vector<uint8_t> MaskedLists(const std::vector<List>& lists, WriteItem writeItem)
{
    Bytes out;
    out.U8(2); // header length, not counting itself
    out.U8(6); // list record length
    out.U8(lists.size());
    for (const List& list : lists) {
        Bytes block;
        for (const auto& item : list.items)
            writeItem(block, item);
        block.Append(list.trailer);
        out.U16(list.voiceMask);
        out.U16(list.announcedItems.value_or(static_cast<uint16_t>(list.items.size())));
        out.U16(block.Size());
        out.Append(block.Data());
    }
    return out.Data();
}

std::vector<uint8_t> Dynamics(const ScoreDataSpec& spec)
{
    return MaskedLists(spec.dynamics, [](Bytes& block, const DynamicsItemSpec& item) {
        block.Varint(item.measureIndex);
        block.U8(item.level);
    });
}

std::vector<uint8_t> Ramps(const ScoreDataSpec& spec)
{
    return MaskedLists(spec.ramps, [](Bytes& block, const RampItemSpec& item) {
        block.Varint(item.start);
        // The ramp's end is stored as its distance from the start.
        block.Varint(item.end - item.start);
        block.U8(item.first);
        block.U8(item.last);
    });
}

std::vector<uint8_t> LyricLines(const ScoreDataSpec& spec)
{
    Bytes names;
    for (const LyricLineSpec& line : spec.lyricLines)
        names.Text(line.name);
    Bytes out;
    out.U8(3);
    out.U8(spec.lyricLines.size());
    out.U16(names.Size());
    out.Append(names.Data());
    for (const LyricLineSpec& line : spec.lyricLines) {
        // Lyric text has a 16-bit length prefix and no terminating NUL, unlike the names.
        out.U16(line.text.size());
        out.Data().insert(out.Data().end(), line.text.begin(), line.text.end());
    }
    return out.Data();
}

std::vector<uint8_t> TimingSources(const ScoreDataSpec& spec)
{
    Bytes strings;
    // Strings are written in source order, and each source adds its first and then its second text
    // only when present. The presence bytes in the records tell a reader which strings belong to
    // which source.
    for (const TimingSourceSpec& source : spec.timingSources) {
        if (source.firstText)
            strings.Text(*source.firstText);
        if (source.secondText)
            strings.Text(*source.secondText);
    }
    Bytes out;
    out.U8(4);
    out.U8(17); // record length
    out.U8(spec.timingSources.size());
    out.U16(strings.Size());
    out.Append(strings.Data());
    for (const TimingSourceSpec& source : spec.timingSources) {
        out.U8(source.kind);
        out.U8(source.sourceValue);
        out.U8(source.column);
        out.U8(source.firstText ? 1 : 0);
        out.U8(source.secondValue);
        out.U8(source.secondText ? 1 : 0);
        // Transposition is stored biased by 64 and offset biased by 1500, so a transposition of
        // −64 is written as 0.
        out.U8(source.transposition + 64);
        out.U32(source.recordingIdentity);
        out.U16(source.offset + 1500);
        out.U16(static_cast<uint16_t>(source.valueC));
        out.U16(static_cast<uint16_t>(source.valueD));
    }
    return out.Data();
}

std::vector<uint8_t> MeasureTable(const ScoreDataSpec& spec)
{
    const MeasureTableSpec& table = *spec.measureTable;
    const size_t parts = spec.parts.size();
    // The empty flag is the bit just above one bit per part: with 2 parts it is bit 3 (0x08).
    // Above 30 parts the shift would reach 32, so there is no empty bit.
    const uint32_t emptyBit = parts <= 30 ? uint32_t{1} << (parts + 1) : 0;
    // chordBit is a bit index, accepted only from 1 to 31. It turns into a mask here.
    const uint32_t chordBit = table.chordBit != 0 && table.chordBit < 32 ? uint32_t{1} << table.chordBit : 0;
    Bytes block;
    block.Varint(table.endTime);
    block.Varint(table.valueW);
    block.Varint(table.announcedMeasures.value_or(static_cast<uint32_t>(table.measures.size())));
    block.Varint(table.announcedColumns.value_or(static_cast<uint32_t>(table.columns.size())));
    for (const MeasureSpec& measure : table.measures) {
        block.Varint(measure.length);
        uint32_t flags = measure.flags | (measure.chordNumber ? chordBit : 0);
        // An empty measure writes only its flags with the empty bit and skips the four masks.
        if (measure.empty && emptyBit) {
            block.Varint(flags | emptyBit);
            continue;
        }
        block.Varint(flags);
        // The mask width grows with the part count: up to 2 parts uses 2 bits each in one byte, up
        // to 4 parts uses 4 bits each in two bytes, and more parts use four varints.
        if (parts <= 2) {
            block.U8((measure.lyricStopMask & 3) | (measure.leftOutMask & 3) << 2 | (measure.lyricMaskB & 3) << 4
                | (measure.lyricMaskA & 3) << 6);
        } else if (parts <= 4) {
            block.U8((measure.lyricStopMask & 15) | (measure.leftOutMask & 15) << 4);
            block.U8((measure.lyricMaskB & 15) | (measure.lyricMaskA & 15) << 4);
        } else {
            block.Varint(measure.lyricStopMask);
            block.Varint(measure.leftOutMask);
            block.Varint(measure.lyricMaskB);
            block.Varint(measure.lyricMaskA);
        }
    }
    // All columns form one delta chain whose total is never reset between columns. Starts must
    // therefore not decrease, or the unsigned difference wraps. For example, {0, 50} writes 0 then
    // 50.
    uint32_t total = 0;
    for (const std::vector<uint32_t>& column : table.columns) {
        for (uint32_t start : column) {
            block.Varint(start - total);
            total = start;
        }
    }
    block.U8(table.ranges.size());
    for (const RangeSpec& range : table.ranges) {
        block.Varint16(range.first);
        block.Varint16(range.last);
        block.U8(range.mark);
        block.U8(range.verse);
    }
    // The bit index byte is always written. Chord entries follow only when it was valid, one per
    // measure that has a chord number, in measure order.
    block.U8(table.chordBit);
    if (chordBit) {
        for (const MeasureSpec& measure : table.measures) {
            if (measure.chordNumber) {
                block.Varint16(*measure.chordNumber);
                block.Varint16(measure.chordBox);
            }
        }
    }
    block.Varint(table.announcedPoints.value_or(static_cast<uint32_t>(table.points.size())));
    for (const IntermediatePointSpec& point : table.points) {
        block.Varint(point.time);
        block.Varint16(point.value);
        block.Varint16(point.chordBox);
    }
    block.Append(table.trailer);
    // Cutting happens after the trailer, and the length below is taken afterwards, so the header
    // matches the shortened block.
    if (table.blockCutTo && *table.blockCutTo < block.Size())
        block.Data().resize(*table.blockCutTo);

    Bytes out;
    out.U8(5);
    out.U8(table.valueX);
    out.U8(table.valueY);
    out.U8(table.valueZ);
    out.U16(block.Size());
    out.Append(block.Data());
    return out.Data();
}

// The layout sub-chunk.
class LayoutWriter {
public:
    // It keeps a reference, so the layout must outlive the writer. The counters keep growing, so a
    // second Write would add to the first call's totals.
    explicit LayoutWriter(const LayoutSpec& layout) : layout_(layout) { }

    std::vector<uint8_t> Write()
    {
        // Pages are written first because writing them fills the counters the totals are built
        // from.
        Bytes pages;
        for (const LayoutPageSpec& page : layout_.pages)
            WritePage(pages, page);
        const LayoutTotals& given = layout_.totals;
        Bytes out;
        out.U8(layout_.headerLength);
        out.U8(layout_.pageRecordLength);
        out.U8(layout_.pages.size());
        Bytes totals;
        // A given total overrides the counted one. Counts go through int16_t, so only their low 16
        // bits reach the file.
        totals.U16(given.systems.value_or(static_cast<int16_t>(systems_)));
        totals.U16(given.staves.value_or(static_cast<int16_t>(staves_)));
        totals.U16(given.signs.value_or(static_cast<int16_t>(signs_)));
        totals.U16(given.measures.value_or(static_cast<int16_t>(measures_)));
        totals.U16(given.elements.value_or(static_cast<int16_t>(elements_)));
        totals.U32(given.notes.value_or(static_cast<int32_t>(notes_)));
        totals.U16(given.chordBoxes.value_or(static_cast<int16_t>(chordBoxes_)));
        totals.U16(given.hotspots.value_or(static_cast<int16_t>(hotspots_)));
        totals.U16(given.lyricBoxes.value_or(static_cast<int16_t>(lyricBoxes_)));
        totals.U16(static_cast<uint16_t>(layout_.lyricLineHeight));
        totals.U16(static_cast<uint16_t>(layout_.firstMeasureNumber));
        // A header shorter or longer than the fields: cut, or padded with zeros.
        std::vector<uint8_t>& fields = totals.Data();
        // The header length counts the three bytes before it. The full fields take 24 bytes, so a
        // header length of 27 keeps them all, a smaller one cuts them, a larger one pads with
        // zeros, and below 3 writes none.
        fields.resize(layout_.headerLength >= 3 ? layout_.headerLength - 3u : 0u, 0);
        out.Append(fields);
        out.Append(pages.Data());
        return out.Data();
    }

private:
    void WritePage(Bytes& out, const LayoutPageSpec& page)
    {
        Bytes fields;
        fields.U16(static_cast<uint16_t>(page.valueP / 20));
        fields.U16(static_cast<uint16_t>(page.valueQ / 20));
        fields.U16(Points(page.left));
        fields.U16(Points(page.right));
        fields.U16(Points(page.top));
        fields.U16(Points(page.bottom));
        fields.U8(page.systems.size());
        fields.U8(page.announcedChordBoxes.value_or(static_cast<uint8_t>(page.chordBoxes.size())));
        fields.U8(page.announcedHotspots.value_or(static_cast<uint8_t>(page.hotspots.size())));
        std::vector<uint8_t>& bytes = fields.Data();
        // The page's 15 field bytes are cut or zero-padded to pageRecordLength − 4, so 19 keeps
        // them all exactly.
        bytes.resize(layout_.pageRecordLength >= 4 ? layout_.pageRecordLength - 4u : 0u, 0);
        out.Append(bytes);

        Bytes chordBoxes;
        for (const ChordBoxSpec& box : page.chordBoxes) {
            chordBoxes.Varint16(Points(box.x));
            chordBoxes.Varint16(Points(box.y));
            chordBoxes.Varint16(Points(box.width));
            chordBoxes.Varint16(Points(box.height));
            chordBoxes.Varint16(box.chordNumber);
        }
        chordBoxes_ += page.chordBoxes.size();
        Bytes hotspots;
        for (const HotspotSpec& spot : page.hotspots) {
            hotspots.Varint16(spot.definition);
            hotspots.Varint16(Points(spot.x));
            hotspots.Varint16(Points(spot.y));
        }
        // Hot spots are counted in the totals even when their block is left out below.
        hotspots_ += page.hotspots.size();
        out.U16(chordBoxes.Size());
        out.U16(page.omitHotspotBlock ? 0 : hotspots.Size());
        out.Append(chordBoxes.Data());
        if (!page.omitHotspotBlock)
            out.Append(hotspots.Data());

        for (const SystemSpec& system : page.systems)
            WriteSystem(out, system);

        Bytes accents;
        for (const AccentGroupSpec& group : page.accents) {
            accents.U8(group.level);
            accents.Varint(group.notes.size());
            for (uint32_t note : group.notes)
                accents.Varint(note);
        }
        // An empty accent block gets length 0. Otherwise the length includes its own two bytes.
        out.U16(accents.Size() == 0 ? 0 : accents.Size() + 2);
        out.Append(accents.Data());
    }

    void WriteSystem(Bytes& out, const SystemSpec& system)
    {
        ++systems_;
        Bytes body;
        body.Varint16(Points(system.innerLeft));
        body.Varint16(Points(system.innerRight));
        body.Varint16(Points(system.left));
        body.Varint16(Points(system.right));
        body.U8(system.staves.size());
        for (const StaffSpec& staff : system.staves)
            WriteStaff(body, staff);
        body.Append(system.trailer);
        // A declared length overrides the true length, which is the body plus the two length
        // bytes.
        out.U16(system.declaredLength.value_or(static_cast<uint16_t>(body.Size() + 2)));
        out.Append(body.Data());
    }

    void WriteStaff(Bytes& out, const StaffSpec& staff)
    {
        ++staves_;
        out.Varint16(Points(staff.linesTop));
        out.Varint16(Points(staff.linesBottom - staff.linesTop));
        out.Varint16(Points(staff.top));
        out.Varint16(Points(staff.bottom - staff.top));
        // These are single bytes, so values above 255 points (5100 twips) wrap.
        out.U8(Points(staff.topTrim));
        out.U8(Points(staff.bottomTrim));
        out.Varint(Points(staff.upperBound));
        out.Varint(Points(staff.lowerBound - staff.upperBound));
        out.U8(staff.partNumber);
        out.U8(Points(staff.firstMeasureOffset));
        out.U8(staff.measures.size());
        out.U8(staff.signs.size());
        for (const StaffSignSpec& sign : staff.signs) {
            ++signs_;
            out.Varint16(Points(sign.left));
            out.Varint16(Points(sign.right));
            out.U8(sign.kind);
        }
        for (const LayoutMeasureSpec& measure : staff.measures) {
            ++measures_;
            out.Varint(Points(measure.width));
            if (measure.extended) {
                // The extended form marks bit 7, so its element count keeps only 7 bits.
                out.U8(0x80 | (measure.elements.size() & 0x7F));
                out.U8(measure.verseCount);
                out.Varint(Points(measure.lyricBase));
            } else {
                out.U8(measure.elements.size());
            }
            for (const ElementSpec& element : measure.elements) {
                ++elements_;
                out.Varint16(Points(element.column));
                out.Varint16(Points(element.width));
                // The note count takes 6 bits, bit 6 says a displacement list follows and bit 7
                // says the element has lyric boxes.
                out.U8((element.notes.size() & 63) | (element.displaced.empty() ? 0 : 64)
                    | (element.lyricBoxes ? 128 : 0));
                for (const LayoutNoteSpec& note : element.notes) {
                    ++notes_;
                    out.Varint16(Points(note.y));
                    out.Varint16(note.value);
                }
                if (!element.displaced.empty()) {
                    out.U8(element.displaced.size());
                    for (const DisplacementSpec& d : element.displaced) {
                        out.U8(d.note);
                        out.Varint(Points(d.x));
                    }
                }
                if (element.lyricBoxes)
                    lyricBoxes_ += measure.verseCount;
            }
        }
    }

    const LayoutSpec& layout_;
    size_t systems_ = 0, staves_ = 0, signs_ = 0, measures_ = 0, elements_ = 0, notes_ = 0;
    size_t chordBoxes_ = 0, hotspots_ = 0, lyricBoxes_ = 0;
};

void Finish(const ScoreDataSpec& spec, const std::string& tag, std::vector<uint8_t>* data)
{
    // Patches for this tag apply in list order, so later patches overwrite earlier ones. The data
    // grows with zeros to fit each patch.
    for (const SubChunkPatch& patch : spec.patches) {
        if (patch.tag != tag)
            continue;
        if (data->size() < patch.offset + patch.bytes.size())
            data->resize(patch.offset + patch.bytes.size(), 0);
        std::copy(patch.bytes.begin(), patch.bytes.end(), data->begin() + static_cast<ptrdiff_t>(patch.offset));
    }
    // Truncation runs after patching, so patched bytes past the cut are lost. With several cuts
    // for one tag, the shortest wins.
    for (const auto& [cutTag, size] : spec.truncate)
        if (cutTag == tag && size < data->size())
            data->resize(size);
}

} // namespace

std::vector<Chunk> BuildScoreDataChunks(const ScoreDataSpec& spec)
{
    std::vector<Chunk> chunks;
    // Each sub-chunk is built only when its part of the spec has content, and always in this fixed
    // order.
    auto add = [&](const char* tag, bool present, auto make) {
        if (!present)
            return;
        std::vector<uint8_t> data = make(spec);
        Finish(spec, tag, &data);
        chunks.push_back(Chunk::Make(tag, std::move(data)));
    };
    add("mmpv", spec.version.has_value(), Version);
    add("mmpd", !spec.sections.empty(), Sections);
    add("mmnd", !spec.noteShapes.empty() || !spec.noteValues.empty(), Notes);
    add("mmhd", !spec.hotspotDefs.empty(), HotspotDefs);
    add("mmcd", !spec.chords.empty(), Chords);
    add("mmbd", spec.layout.has_value(), [](const ScoreDataSpec& s) { return LayoutWriter(*s.layout).Write(); });
    add("mmsd", !spec.parts.empty() || !spec.tunings.empty(), Parts);
    add("mmpt", !spec.dynamics.empty(), Dynamics);
    add("mmet", !spec.ramps.empty(), Ramps);
    add("mmld", !spec.lyricLines.empty(), LyricLines);
    add("mmas", !spec.timingSources.empty(), TimingSources);
    add("mmtd", spec.measureTable.has_value(), MeasureTable);
    // Extra sub-chunks go last, unpatched and untruncated.
    for (const Chunk& chunk : spec.extraSubChunks)
        chunks.push_back(chunk);
    return chunks;
}

std::vector<uint8_t> WriteScoreData(const ScoreDataSpec& spec, ByteOrder order)
{
    std::vector<uint8_t> data = WriteChunks(BuildScoreDataChunks(spec), order);
    // The trailer follows the chunk container, outside every chunk.
    data.insert(data.end(), spec.trailer.begin(), spec.trailer.end());
    return data;
}

std::vector<uint8_t> ScoreDataSubChunk(const ScoreDataSpec& spec, const std::string& tag)
{
    // It builds every chunk and returns the first whose tag matches. An absent tag and an empty
    // sub-chunk both give an empty vector.
    for (const Chunk& chunk : BuildScoreDataChunks(spec))
        if (chunk.tag == tag)
            return chunk.data;
    return {};
}

} // namespace mtdwriter
