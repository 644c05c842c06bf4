// The "score" value of `mtdtool info --json`: what the score model holds
// after reading, in the model's own terms (null without score data).
#pragma once

#include <string>
#include <string_view>

#include "score/model/scoremodel.h"
#include "tools/mtdtool/json.h"

namespace mtdtool {

// Writes the value (after its key). File texts go through `toUtf8`.
template <typename ToUtf8> void WriteScoreValue(JsonWriter& json, const score::ScoreModel* model, ToUtf8 toUtf8)
{
    // A missing model is written as null, so the key still gets a value.
    if (model == nullptr) {
        json.Null();
        return;
    }
    const score::ScoreModel& m = *model;
    // Every file text goes through toUtf8 before it becomes a JSON string; numbers are written as
    // stored.
    auto text = [&](const std::string& bytes) { json.String(toUtf8(std::string_view(bytes))); };
    json.BeginObject();
    // version is a two-number array, major first.
    json.Key("version").BeginArray().UInt(m.majorVersion).UInt(m.minorVersion).EndArray();

    // Each section's start and end are arrays of byte-sized indices, copied element by element.
    json.Key("sections").BeginArray();
    for (const score::SectionEntry& section : m.sections) {
        json.BeginObject();
        json.Key("name");
        text(section.name);
        json.Field("kind", section.kind);
        json.Key("start").BeginArray();
        for (uint8_t index : section.start)
            json.UInt(index);
        json.EndArray();
        json.Key("end").BeginArray();
        for (uint8_t index : section.end)
            json.UInt(index);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    // A shape is written as the positional array [valueKind, headKind, width, height]; a note
    // value below is [duration, flags, pitch, shapeIndex].
    json.Key("note_shapes").BeginArray();
    for (const score::NoteShape& shape : m.noteShapes)
        json.BeginArray().UInt(shape.valueKind).UInt(shape.headKind).UInt(shape.width).UInt(shape.height).EndArray();
    json.EndArray();

    json.Key("note_values").BeginArray();
    for (const score::NoteValue& value : m.noteValues)
        json.BeginArray().UInt(value.duration).UInt(value.flags).UInt(value.pitch).UInt(value.shapeIndex).EndArray();
    json.EndArray();

    // Each hot-spot kind writes subKind and actionKind as unsigned, then value, width and height
    // as signed numbers.
    json.Key("hotspot_defs").BeginArray();
    for (const score::HotspotDef& def : m.hotspotDefs)
        json.BeginArray()
            .UInt(def.subKind)
            .UInt(def.actionKind)
            .Int(def.value)
            .Int(def.width)
            .Int(def.height)
            .EndArray();
    json.EndArray();

    json.Key("chords").BeginArray();
    for (const score::ChordSymbol& chord : m.chords) {
        json.BeginObject();
        json.Key("name");
        text(chord.name);
        json.Field("root", chord.root);
        json.Field("root_kind", chord.rootKind);
        json.Field("bass", chord.bass);
        json.Field("bass_kind", chord.bassKind);
        json.Key("strings").BeginArray();
        // Writes only the first stringCount strings and stops at kMaxStrings even when stringCount
        // is larger. Each string is [string, muted, fret, finger, pitch].
        for (int s = 0; s < chord.stringCount && s < score::kMaxStrings; ++s) {
            const score::ChordString& string = chord.strings[s];
            json.BeginArray().UInt(string.string).UInt(string.muted).UInt(string.fret).UInt(string.finger);
            json.UInt(string.pitch).EndArray();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("parts").BeginArray();
    // Parts are matched to partMenu at an offset of one, as in WriteScoreText. A part with no menu
    // entry gets an empty name, and a part beyond the end of programs gets a null program.
    for (size_t i = 0; i < m.parts.size(); ++i) {
        const score::PartEntry& part = m.parts[i];
        json.BeginObject();
        json.Key("name");
        text(i + 1 < m.partMenu.size() ? m.partMenu[i + 1].name : std::string());
        json.Key("program");
        if (i < m.programs.size())
            json.UInt(m.programs[i]);
        else
            json.Null();
        json.Key("runs").BeginArray();
        for (const score::ElementRun& run : part.runs) {
            json.BeginArray();
            // A run whose measure index was not given has null in the first slot; the remaining
            // slots are firstElement, elementCount and level.
            if (run.measureIndexGiven)
                json.UInt(run.measureIndex);
            else
                json.Null();
            json.UInt(run.firstElement).UInt(run.elementCount).UInt(run.level).EndArray();
        }
        json.EndArray();
        json.Field("a", part.valueA);
        json.Field("b", part.valueB);
        json.Field("e", part.valueE);
        json.Field("role", part.staffPairRole);
        json.Field("preview_part", part.previewPart);
        json.Field("first_source", part.firstTimingSource);
        json.EndObject();
    }
    json.EndArray();

    json.Key("tunings").BeginArray();
    for (const score::Tuning& tuning : m.tunings) {
        json.BeginObject();
        json.Field("key", tuning.key);
        json.Key("pitches").BeginArray();
        // The same cap as for chord strings: at most stringCount pitches, and never more than
        // kMaxStrings.
        for (int s = 0; s < tuning.stringCount && s < score::kMaxStrings; ++s)
            json.UInt(tuning.pitches[s]);
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("lyric_lines").BeginArray();
    for (const score::LyricLine& line : m.lyricLines) {
        json.BeginObject();
        json.Key("name");
        text(line.name);
        // Lyrics appear only as a length; the text itself is not exported.
        json.Field("text_length", line.text.size());
        json.EndObject();
    }
    json.EndArray();

    json.Key("dynamics").BeginArray();
    for (const score::DynamicsList& list : m.dynamicsLists) {
        json.BeginObject();
        json.Field("mask", list.voiceMask);
        json.Key("items").BeginArray();
        for (const score::DynamicsItem& item : list.items)
            json.BeginArray().UInt(item.measureIndex).UInt(item.level).EndArray();
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("ramps").BeginArray();
    for (const score::RampList& list : m.rampLists) {
        json.BeginObject();
        json.Field("mask", list.voiceMask);
        json.Key("items").BeginArray();
        for (const score::RampItem& item : list.items)
            json.BeginArray().UInt(item.start).UInt(item.end).UInt(item.first).UInt(item.last).EndArray();
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();

    json.Key("timing_sources").BeginArray();
    for (const score::TimingSource& source : m.timingSources) {
        json.BeginObject();
        json.Field("kind", source.kind);
        json.Field("column", source.column);
        json.Field("second_value", source.secondValue);
        json.Field("transposition", source.transposition);
        json.Field("offset", source.offset);
        json.Field("c", source.valueC);
        json.Field("d", source.valueD);
        json.Field("identity", source.recordingIdentity);
        json.Key("first_text");
        // Each text is null when its has-flag is clear, so an absent text can be told apart from
        // an empty one.
        if (source.hasFirstText)
            text(source.firstText);
        else
            json.Null();
        json.Key("second_text");
        if (source.hasSecondText)
            text(source.secondText);
        else
            json.Null();
        json.Field("source_value", source.sourceValue);
        json.EndObject();
    }
    json.EndArray();

    const score::MeasureTable& table = m.measureTable;
    json.Key("measures").BeginObject();
    json.Field("end_time", table.endTime);
    json.Field("w", table.valueW);
    json.Field("x", table.valueX);
    json.Field("y", table.valueY);
    json.Field("z", table.valueZ);
    // columns is an array of arrays of start values.
    json.Key("columns").BeginArray();
    for (const auto& column : table.columns) {
        json.BeginArray();
        for (uint32_t start : column)
            json.UInt(start);
        json.EndArray();
    }
    json.EndArray();
    json.Key("records").BeginArray();
    // Each record is an 11-number positional array, and only chordNumber is signed. The order is
    // fixed here: lyricMaskB comes before lyricMaskA.
    for (const score::MeasureRecord& r : table.measures) {
        json.BeginArray().UInt(r.length).UInt(r.flags).UInt(r.lyricStopMask).UInt(r.leftOutMask);
        json.UInt(r.lyricMaskB).UInt(r.lyricMaskA).UInt(r.rangeMark).UInt(r.verse).Int(r.chordNumber);
        json.UInt(r.chordBox).UInt(r.firstIntermediatePoint).EndArray();
    }
    json.EndArray();
    json.Key("intermediate").BeginArray();
    // Each point is [time, value, chordBox].
    for (const score::IntermediatePoint& point : table.intermediatePoints)
        json.BeginArray().UInt(point.time).UInt(point.value).UInt(point.chordBox).EndArray();
    json.EndArray();
    json.EndObject();

    // layout gives only the sizes of the layout tables, not their contents.
    json.Key("layout").BeginObject();
    json.Field("pages", m.pages.size());
    json.Field("systems", m.systems.size());
    json.Field("staves", m.staves.size());
    json.Field("measures", m.layoutMeasures.size());
    json.Field("elements", m.elements.size());
    json.Field("notes", m.notes.size());
    json.Field("chord_boxes", m.chordBoxes.size());
    json.Field("hotspots", m.hotspots.size());
    json.Field("lyric_boxes", m.lyricBoxes.size());
    json.EndObject();
    // Closes the object opened at the top.
    json.EndObject();
}

// The same with the score files' Windows-1252 texts made UTF-8.
void WriteScoreJson(JsonWriter& json, const score::ScoreModel* model);

// A few lines on the score model for a person.
void WriteScoreText(const score::ScoreModel* model, std::ostream& out);

} // namespace mtdtool
