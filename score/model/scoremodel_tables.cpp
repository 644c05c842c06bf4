// Readers of the musical tables of the score data: version, sections, note
// shapes and values, hot-spot definitions, chords, parts, dynamics, ramps,
// lyric lines and timing sources.
#include "platform/resources.h"
#include "score/model/scoremodel_readers.h"

#include <algorithm>

namespace score::scoredata {

namespace {

// String resource of the part menu's first entry.

// Bytes of a header whose length byte counts itself; a length of 0 is
// refused where `required`, else it gives an empty header and damage.
bool HeaderAfterLength(ByteCursor& in, bool required, Outcome& outcome, ByteCursor* header, uint8_t* length)
{
    *length = in.U8();
    // With `required` unset a zero length still passes: it is noted as damage and yields an empty
    // header, so the caller's field reads find nothing to read.
    if (!in.Ok() || (required && *length == 0))
        return false;
    if (*length == 0)
        outcome.Note(kScoreDataDamaged);
    *header = in.Block(*length == 0 ? 0 : *length - 1u);
    // Reports whether the header bytes were all present; `*length` keeps the raw byte either way,
    // so callers can test how long the header claimed to be.
    return in.Ok();
}

// Bytes of a header whose length byte does not count itself (length at least 1).
bool HeaderOfLength(ByteCursor& in, ByteCursor* header)
{
    // Here the length byte does not count itself, so a length of 6 takes exactly 6 more bytes. A
    // length of 0 is refused outright, as no header of this kind may be empty.
    uint8_t length = in.U8();
    if (!in.Ok() || length == 0)
        return false;
    *header = in.Block(length);
    return in.Ok();
}

} // namespace

// Splits on NUL bytes. A single trailing NUL adds no empty name, but two NULs in a row give an
// empty name between them. So "ab\0c" gives {"ab","c"}, "ab\0\0" gives {"ab",""}, and an empty
// block gives an empty vector.
std::vector<std::string> SplitNames(std::string_view block)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start < block.size()) {
        // A last name without a terminator runs to the end of the block.
        size_t end = block.find('\0', start);
        if (end == std::string_view::npos)
            end = block.size();
        names.emplace_back(block.substr(start, end - start));
        // Steps past the terminator. When none was found, `end` is the size, so `start` lands one
        // past it and the loop ends.
        start = end + 1;
    }
    return names;
}

int ReadVersion(ByteCursor& in, ScoreModel& model)
{
    // The chunk must be exactly two bytes, major then minor. Any other size, longer as well as
    // shorter, counts as a short read and nothing is stored.
    if (in.Remaining() != 2)
        return kScoreDataShortRead;
    model.majorVersion = in.U8();
    model.minorVersion = in.U8();
    // Both numbers are stored first. Any nonzero major version is then reported as a newer format
    // than this reader knows.
    return model.majorVersion != 0 ? kScoreDataNewerFormat : kScoreDataOk;
}

int ReadSections(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    ByteCursor headerBytes;
    uint8_t headerLength = 0;
    // A zero header length is refused here, unlike in the notes chunk, because the counts and
    // sizes below must exist.
    if (!HeaderAfterLength(in, true, outcome, &headerBytes, &headerLength))
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    // The first `countA` entries get kind 0 and the next `countB` get kind 1. Both groups share
    // one entry length and one name block.
    int countA = header.U8();
    int countB = header.U8();
    uint8_t entryLength = header.U8();
    uint16_t namesSize = header.U16();
    // The name block comes before the entries in the input, so it is taken first and the entries
    // follow it.
    std::string_view namesBlock = in.Bytes(namesSize);
    if (!in.Ok())
        return kScoreDataShortRead;

    // Both groups together may hold up to 510 entries; the count is kept wide.
    int count = countA + countB;
    NameReader names(namesBlock);
    model.sections.clear();
    model.sections.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each entry takes `entryLength` bytes, whatever part of them is read, so the input stays
        // aligned on the next entry.
        ByteCursor entryBytes = in.Block(entryLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        RecordFields entry(entryBytes);
        SectionEntry section;
        // `start` and `end` are fixed-size byte paths. ElementAtPath reads them as page, system,
        // staff, measure and element indexes.
        for (uint8_t& index : section.start)
            index = entry.U8();
        for (uint8_t& index : section.end)
            index = entry.U8();
        section.kind = i < countA ? 0 : 1;
        // Names pair with entries in order. Running out of names fails the whole chunk rather than
        // leaving a section unnamed.
        if (!names.Next(&section.name))
            return kScoreDataShortRead;
        model.sections.push_back(std::move(section));
    }
    // `firstRegionId` equals the number of sections, e.g. 3 first-group and 2 second-group entries
    // give 5. OpenSection treats every index below the section count as a section, so ids from
    // here up cannot be mistaken for one.
    model.firstRegionId = count;
    return outcome.Result();
}

int ReadNotes(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    ByteCursor headerBytes;
    uint8_t headerLength = 0;
    // A zero header length is tolerated here and noted as damage. The counts then come from an
    // empty header.
    if (!HeaderAfterLength(in, false, outcome, &headerBytes, &headerLength))
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    // `shapeLength` is the stride of each shape record. Only its first four bytes are read, so
    // longer records stay readable.
    uint8_t shapeLength = header.U8();
    uint16_t shapeCount = header.U16();
    uint16_t valueCount = header.U16();

    model.noteShapes.clear();
    model.noteValues.clear();
    model.noteShapes.reserve(shapeCount);
    for (int i = 0; i < shapeCount; ++i) {
        ByteCursor recordBytes = in.Block(shapeLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        RecordFields record(recordBytes);
        NoteShape shape;
        shape.valueKind = record.U8();
        shape.headKind = record.U8();
        // Width and height are stored as one byte each, converted by Twips, and narrowed to 16
        // bits.
        shape.width = static_cast<uint16_t>(Twips(record.U8()));
        shape.height = static_cast<uint16_t>(Twips(record.U8()));
        model.noteShapes.push_back(shape);
    }

    // The value block's length counts its own two bytes, so a length of 10 leaves 8 bytes of
    // values. A length below 3 means no values at all and ends the chunk without error.
    uint16_t blockLength = in.U16();
    if (!in.Ok())
        return kScoreDataShortRead;
    if (blockLength < 3)
        return outcome.Result();
    ByteCursor block = in.Block(blockLength - 2u);
    if (!in.Ok())
        return kScoreDataShortRead;
    // The reserve is capped at one value per four bytes actually present, so a large `valueCount`
    // in damaged data cannot force a large allocation.
    model.noteValues.reserve(std::min<size_t>(valueCount, block.Remaining() / 4));
    for (int i = 0; i < valueCount; ++i) {
        NoteValue value;
        value.duration = block.Varint16();
        value.flags = block.U8();
        value.pitch = block.U8();
        value.shapeIndex = block.Varint16();
        // A value cut off by the end of the block stops the list. The values read before it are
        // kept.
        if (!block.Ok()) {
            outcome.Note(kScoreDataMissing);
            break;
        }
        // An out-of-range shape index is reset to 0 rather than dropping the value, so each value
        // keeps its position in `noteValues`. The shapes must already be read, as this check uses
        // their count.
        if (value.shapeIndex >= model.noteShapes.size()) {
            value.shapeIndex = 0;
            outcome.Note(kScoreDataMissing);
        }
        model.noteValues.push_back(value);
    }
    return outcome.Result();
}

int ReadHotspotDefs(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    model.hotspotDefs.clear();
    // A header length of 0 means there are no definitions. That counts as success; the list was
    // cleared first, so it is left empty.
    uint8_t headerLength = in.U8();
    if (!in.Ok())
        return kScoreDataShortRead;
    if (headerLength == 0)
        return kScoreDataOk;
    // This header's length byte counts itself. The block length that follows does not count its
    // own bytes, unlike the one in the notes chunk.
    ByteCursor headerBytes = in.Block(headerLength - 1u);
    if (!in.Ok())
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    uint16_t blockLength = header.U16();
    uint16_t count = header.U16();
    ByteCursor block = in.Block(blockLength);
    if (!in.Ok())
        return kScoreDataShortRead;
    // Each definition takes at least five bytes, so the reserve is capped by the block's real
    // size.
    model.hotspotDefs.reserve(std::min<size_t>(count, block.Remaining() / 5));
    for (int i = 0; i < count; ++i) {
        HotspotDef def;
        def.subKind = block.U8();
        def.actionKind = block.U8();
        // The value is read as an unsigned varint and reinterpreted as signed 16 bits.
        def.value = static_cast<int16_t>(block.Varint16());
        uint32_t width = block.Varint32();
        uint32_t height = block.Varint32();
        // A truncated definition ends the list; the earlier ones stay.
        if (!block.Ok()) {
            outcome.Note(kScoreDataMissing);
            break;
        }
        bool damaged = false;
        // Both sizes go through Twips and Fit32. Overflow in either sets `damaged`, which is
        // reported once for the definition, and whatever Fit32 returned is still stored.
        def.width = Fit32(Twips(width), &damaged);
        def.height = Fit32(Twips(height), &damaged);
        outcome.NoteIf(damaged, kScoreDataDamaged);
        model.hotspotDefs.push_back(def);
    }
    return outcome.Result();
}

int ReadChords(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    model.chords.clear();
    // The largest string count is reset with the chords, so it covers only this chunk.
    model.largestStringCount = 0;
    uint8_t headerLength = in.U8();
    if (!in.Ok())
        return kScoreDataShortRead;
    if (headerLength == 0)
        return kScoreDataOk;
    ByteCursor headerBytes = in.Block(headerLength - 1u);
    if (!in.Ok())
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    uint8_t count = header.U8();
    // A header of 7 or more bytes, counting the length byte (1 length + 1 count + 1 flag + 2 + 2
    // sizes = 7), carries a layout flag after the count. Shorter headers lack it and use the
    // packed layout.
    uint8_t layoutFlag = headerLength >= 7 ? header.U8() : 0;
    // Both sizes are signed 16-bit fields, so a value above 32767 reads as negative and is
    // rejected just below.
    int16_t namesSize = header.S16();
    int16_t entriesSize = header.S16();
    // A negative size cannot be read past: the chunk is damaged beyond use.
    if (namesSize < 0 || entriesSize < 0)
        return kScoreDataShortRead;
    // The names block comes first in the input, then the entries block, as sized in the header.
    std::string_view namesBlock = in.Bytes(static_cast<size_t>(namesSize));
    ByteCursor entries = in.Block(static_cast<size_t>(entriesSize));
    if (!in.Ok())
        return kScoreDataShortRead;

    NameReader names(namesBlock);
    model.chords.reserve(count);
    for (int i = 0; i < count; ++i) {
        ChordSymbol chord;
        // Every chord needs a name, even when the entries block is empty.
        if (!names.Next(&chord.name))
            return kScoreDataShortRead;
        // With an empty entries block the chords keep only their names, with default roots, basses
        // and strings.
        if (entriesSize != 0) {
            int stringCount = 0;
            // With the flag set, root, root kind, bass and bass kind take one byte each.
            if (layoutFlag) {
                chord.root = entries.U8();
                chord.rootKind = entries.U8();
                chord.bass = entries.U8();
                chord.bassKind = entries.U8();
            } else {
                // In the packed layout each byte holds a value in its low 5 bits and a kind in its
                // top 3. For example, 0x47 gives value 7 and kind 2.
                uint8_t root = entries.U8();
                uint8_t bass = entries.U8();
                chord.root = root & 31;
                chord.rootKind = root >> 5;
                chord.bass = bass & 31;
                chord.bassKind = bass >> 5;
            }
            stringCount = entries.U8();
            // Each string takes three bytes. A count the rest of the block cannot hold fails the
            // chunk before any string is read.
            if (!entries.Ok() || static_cast<size_t>(stringCount) * 3 > entries.Remaining())
                return kScoreDataShortRead;
            for (int s = 0; s < stringCount; ++s) {
                uint8_t a = entries.U8();
                uint8_t b = entries.U8();
                uint8_t pitch = entries.U8();
                // Strings beyond kMaxStrings are still read and discarded, so the cursor stays on
                // the next chord. Their first two bytes use the same 5/3-bit packing as the root.
                if (s < kMaxStrings)
                    chord.strings[s] = ChordString{static_cast<uint8_t>(a & 31), static_cast<uint8_t>(a >> 5),
                                                   static_cast<uint8_t>(b & 31), static_cast<uint8_t>(b >> 5), pitch};
            }
            // The count is clamped to what the table holds, and the clamp is noted as damage.
            if (stringCount > kMaxStrings) {
                stringCount = kMaxStrings;
                outcome.Note(kScoreDataDamaged);
            }
            chord.stringCount = static_cast<uint8_t>(stringCount);
            // `largestStringCount` is the maximum over all chords that have entries.
            model.largestStringCount = std::max(model.largestStringCount, chord.stringCount);
        }
        model.chords.push_back(std::move(chord));
    }
    return outcome.Result();
}

int ReadParts(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    model.parts.clear();
    model.partNames.clear();
    model.programs.clear();
    model.tunings.clear();
    model.partMenu.clear();
    // Every list and flag this chunk fills is reset first, so a failed read leaves no data from an
    // earlier model.
    model.noteFlag = 0;
    model.chordFlag = 0;

    uint8_t headerLength = in.U8();
    // A zero header length is refused, because all the counts below are required.
    if (!in.Ok() || headerLength == 0)
        return kScoreDataShortRead;
    ByteCursor headerBytes = in.Block(headerLength - 1u);
    if (!in.Ok())
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    // After the length byte the header holds five one-byte fields and two 16-bit sizes, 1 + 5 + 4
    // = 10 bytes. Only a longer header carries the flags byte.
    uint8_t partLength = header.U8();
    uint8_t programLength = header.U8();
    uint16_t partCount = header.U8();
    uint8_t tuningCount = header.U8();
    uint8_t programCount = header.U8();
    uint32_t namesSize = header.U16();
    uint32_t tuningsSize = header.U16();
    uint8_t flags = headerLength > 10 ? header.U8() : 0;
    // Bit 0 is the note flag, and the remaining bits shift down into the chord flag. So flags 3
    // give 1 and 1, and flags 6 give 0 and 3; BuildPreviewNotes uses only bit 0 of each.
    model.noteFlag = flags & 1;
    model.chordFlag = flags >> 1;

    // Tuning bytes are consumed only when `tuningCount` is nonzero, whatever `tuningsSize` says.
    if (tuningCount != 0) {
        ByteCursor block = in.Block(tuningsSize);
        if (!in.Ok())
            return kScoreDataShortRead;
        for (int i = 0; i < tuningCount; ++i) {
            Tuning tuning;
            tuning.key = block.U8();
            int stringCount = block.U8();
            // The loop stops as soon as the block runs out, so a huge string count in a short
            // block does not spin.
            for (int s = 0; s < stringCount && block.Ok(); ++s) {
                uint8_t pitch = block.U8();
                if (s < kMaxStrings)
                    tuning.pitches[s] = pitch;
            }
            // A truncated tuning stops the list; the tunings read before it are kept.
            if (!block.Ok()) {
                outcome.Note(kScoreDataMissing);
                break;
            }
            // The pitch table holds 12 strings: the count says what it holds.
            if (stringCount > kMaxStrings) {
                stringCount = kMaxStrings;
                outcome.Note(kScoreDataDamaged);
            }
            tuning.stringCount = static_cast<uint16_t>(stringCount);
            model.tunings.push_back(tuning);
        }
        // Bytes left after the last tuning are reported as damage, not read.
        if (block.Ok() && !block.AtEnd())
            outcome.Note(kScoreDataDamaged);
    }

    // In the input the part names follow the tunings, then come the program records, then the
    // parts.
    std::string_view namesBlock = in.Bytes(namesSize);
    if (!in.Ok())
        return kScoreDataShortRead;
    model.partNames = SplitNames(namesBlock);

    for (int i = 0; i < programCount; ++i) {
        // Each program record is `programLength` bytes, and only its first byte is kept.
        ByteCursor recordBytes = in.Block(programLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        RecordFields record(recordBytes);
        model.programs.push_back(record.U8());
    }

    // Menu entry 0 is the all-parts entry with mask 0, and it falls back to "All" when the
    // resource is missing. A voice mask of 0 is what GetPageHighlight and BuildPreviewNotes treat
    // as no voice chosen.
    const char* allText = platform::ResourceString(platform::kIdsAllParts);
    model.partMenu.push_back(MenuEntry{allText ? allText : "All", 0});
    model.parts.reserve(partCount);
    for (int i = 0; i < partCount; ++i) {
        // The fixed part record spans `partLength + 2` bytes; its variable run block follows it.
        ByteCursor fixedBytes = in.Block(partLength + 2u);
        if (!in.Ok())
            return kScoreDataShortRead;
        RecordFields fixed(fixedBytes);
        PartEntry part;
        uint8_t nameIndex = fixed.U8();
        uint8_t packed = fixed.U8();
        // As elsewhere, the low 5 bits are one value and the top 3 another.
        part.valueE = packed & 31;
        part.staffPairRole = packed >> 5;
        part.previewPart = fixed.U8();
        part.firstTimingSource = fixed.U8();
        part.valueA = fixed.U8();
        part.valueB = fixed.U8();
        // `recordLength` counts its own two bytes, so the runs take `recordLength - 2` bytes. A
        // length of 1 is impossible; it is noted as damage and read as no runs.
        uint16_t recordLength = fixed.U16();
        uint16_t runCount = fixed.U16();
        if (recordLength == 1)
            outcome.Note(kScoreDataDamaged);
        ByteCursor runs = in.Block(recordLength >= 2 ? recordLength - 2u : 0u);
        if (!in.Ok())
            return kScoreDataShortRead;
        // Each run takes at least three bytes, so the reserve is capped by the bytes present.
        part.runs.reserve(std::min<size_t>(runCount, runs.Remaining() / 3));
        for (int r = 0; r < runCount; ++r) {
            ElementRun run;
            uint8_t runFlags = runs.U8();
            // The low 6 bits of the flags are the level, and bit 7 says a measure-index varint
            // follows; bit 6 is not read. For example, 0x85 gives level 5 with a measure index.
            run.level = runFlags & 63;
            run.measureIndexGiven = (runFlags & 0x80) != 0;
            if (run.measureIndexGiven)
                run.measureIndex = runs.Varint32();
            run.firstElement = runs.Varint16();
            run.elementCount = runs.Varint16();
            if (!runs.Ok()) {
                outcome.Note(kScoreDataMissing);
                break;
            }
            part.runs.push_back(run);
        }
        if (runs.Ok() && !runs.AtEnd())
            outcome.Note(kScoreDataDamaged);

        std::string name;
        // A bad name index leaves the name empty but still adds the part. That keeps menu entry i
        // + 1 paired with part i, as entry 0 is the all-parts entry.
        if (nameIndex < model.partNames.size())
            name = model.partNames[nameIndex];
        else
            outcome.Note(kScoreDataMissing);
        // The menu entry's mask selects part i alone through MaskBit(i).
        model.partMenu.push_back(MenuEntry{std::move(name), MaskBit(i)});
        model.parts.push_back(std::move(part));
    }
    // Voice masks hold 32 parts; the others can never be chosen alone.
    if (partCount > kMaskBits)
        outcome.Note(kScoreDataDamaged);
    return outcome.Result();
}

namespace {

// The shared frame of "mmpt" and "mmet": a header, then per list a record
// (voice mask, item count, block length) and the block of items.
template <typename List, typename ReadItem>
int ReadMaskedLists(ByteCursor& in, std::vector<List>* lists, ReadItem readItem, size_t smallestItem)
{
    Outcome outcome;
    lists->clear();
    ByteCursor headerBytes;
    // The header length here does not count itself and must be at least 1.
    if (!HeaderOfLength(in, &headerBytes))
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    uint8_t recordLength = header.U8();
    uint8_t listCount = header.U8();
    for (int l = 0; l < listCount; ++l) {
        // Each list record is `recordLength` bytes, and only its first six bytes (mask, item
        // count, block length) are read.
        ByteCursor recordBytes = in.Block(recordLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        RecordFields record(recordBytes);
        List list;
        list.voiceMask = record.U16();
        uint16_t itemCount = record.U16();
        uint16_t blockLength = record.U16();
        // The item block follows its own record, so records and blocks alternate in the input.
        ByteCursor block = in.Block(blockLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        // `smallestItem` is the fewest bytes an item can take, which caps the reserve against a
        // damaged `itemCount`.
        list.items.reserve(std::min<size_t>(itemCount, block.Remaining() / smallestItem));
        for (int i = 0; i < itemCount; ++i) {
            bool damaged = false;
            // `readItem` reads one item from the block and may set `damaged`. Truncation is
            // checked here through the block's state rather than inside the reader.
            auto item = readItem(block, &damaged);
            if (!block.Ok()) {
                outcome.Note(kScoreDataMissing);
                break;
            }
            outcome.NoteIf(damaged, kScoreDataDamaged);
            list.items.push_back(item);
        }
        // Bytes left in a fully read block are noted as damage.
        if (block.Ok() && !block.AtEnd())
            outcome.Note(kScoreDataDamaged);
        // A list is kept even when its items were cut short.
        lists->push_back(std::move(list));
    }
    return outcome.Result();
}

} // namespace

int ReadDynamics(ByteCursor& in, ScoreModel& model)
{
    // A dynamics item is a measure-index varint plus a level byte, two bytes at the least.
    return ReadMaskedLists(
        in, &model.dynamicsLists,
        [](ByteCursor& block, bool*) {
            DynamicsItem item;
            item.measureIndex = block.Varint32();
            item.level = block.U8();
            return item;
        },
        2);
}

int ReadRamps(ByteCursor& in, ScoreModel& model)
{
    // A ramp item is two varints plus two bytes, four bytes at the least.
    int result = ReadMaskedLists(
        in, &model.rampLists,
        [](ByteCursor& block, bool* damaged) {
            RampItem item;
            item.start = block.Varint32();
            uint32_t length = block.Varint32();
            item.first = block.U8();
            item.last = block.U8();
            // The end is summed in 64 bits, then fitted to 32. For example, start 4294967000 with
            // length 1000 does not fit, so FitU32 marks the item damaged.
            item.end = FitU32(int64_t{item.start} + length, damaged);
            return item;
        },
        4);
    // The tempo list is the first ramp list whose voice mask is 0. The index stays -1 when there
    // is none, or when the read failed before any list.
    model.tempoListIndex = -1;
    for (size_t i = 0; i < model.rampLists.size(); ++i) {
        if (model.rampLists[i].voiceMask == 0) {
            model.tempoListIndex = static_cast<int>(i);
            break;
        }
    }
    return result;
}

int ReadLyricLines(ByteCursor& in, ScoreModel& model)
{
    Outcome outcome;
    model.lyricLines.clear();
    model.lyricLineMenu.clear();
    ByteCursor headerBytes;
    if (!HeaderOfLength(in, &headerBytes))
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    // The header holds the line count followed by the size of the name block.
    uint8_t lineCount = header.U8();
    uint16_t namesSize = header.U16();
    std::string_view namesBlock = in.Bytes(namesSize);
    if (!in.Ok())
        return kScoreDataShortRead;
    NameReader names(namesBlock);
    for (int i = 0; i < lineCount; ++i) {
        LyricLine line;
        // Each line is a 16-bit length followed by that many bytes of text, taken straight from
        // the input. Its name comes from the shared name block.
        uint16_t length = in.U16();
        line.text = std::string(in.Bytes(length));
        if (!in.Ok() || !names.Next(&line.name))
            return kScoreDataShortRead;
        // Unlike the part menu, there is no all-lines entry here, so entry i is line i with mask
        // MaskBit(i).
        model.lyricLineMenu.push_back(MenuEntry{line.name, MaskBit(i)});
        model.lyricLines.push_back(std::move(line));
    }
    // Lines past the mask width are kept but cannot be selected alone.
    if (lineCount > kMaskBits)
        outcome.Note(kScoreDataDamaged);
    return outcome.Result();
}

int ReadTimingSources(ByteCursor& in, ScoreModel& model)
{
    model.timingSources.clear();
    ByteCursor headerBytes;
    if (!HeaderOfLength(in, &headerBytes))
        return kScoreDataShortRead;
    RecordFields header(headerBytes);
    // `recordLength` is the stride of each source record. The fields read below use 17 bytes of
    // it.
    uint8_t recordLength = header.U8();
    uint8_t count = header.U8();
    uint16_t stringsSize = header.U16();
    // Texts for all sources sit in one NUL-separated block ahead of the records.
    std::string_view stringsBlock = in.Bytes(stringsSize);
    if (!in.Ok())
        return kScoreDataShortRead;
    NameReader strings(stringsBlock);
    for (int i = 0; i < count; ++i) {
        ByteCursor recordBytes = in.Block(recordLength);
        if (!in.Ok())
            return kScoreDataShortRead;
        RecordFields record(recordBytes);
        TimingSource source;
        source.kind = record.U8();
        source.sourceValue = record.U8();
        source.column = record.U8();
        source.hasFirstText = record.U8() != 0;
        source.secondValue = record.U8();
        source.hasSecondText = record.U8() != 0;
        // Transposition is stored with a bias of 64, so a byte of 60 gives -4 and 64 gives 0.
        source.transposition = static_cast<int16_t>(record.U8() - 64);
        source.recordingIdentity = record.U32();
        // The offset is stored with a bias of 1500, so 1500 gives 0 and 0 gives -1500.
        source.offset = static_cast<int32_t>(record.U16()) - 1500;
        source.valueC = record.S16();
        source.valueD = record.S16();
        // Only sources that flag a text take one from the block, first text before second, in
        // source order. A missing text fails the chunk.
        if (source.hasFirstText && !strings.Next(&source.firstText))
            return kScoreDataShortRead;
        if (source.hasSecondText && !strings.Next(&source.secondText))
            return kScoreDataShortRead;
        model.timingSources.push_back(std::move(source));
    }
    // This reader notes no damage, so its only results are success or a short read.
    return kScoreDataOk;
}

} // namespace score::scoredata
