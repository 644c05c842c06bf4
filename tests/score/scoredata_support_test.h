// Shared helpers of the score-data tests: reading written score data into a
// model, and a small complete score description.
#pragma once

#include "score/chunkio.h"
#include "score/scoremodel.h"
#include "tools/writer/scoredata_writer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scoredata_test {

struct ModelDeleter {
    void operator()(ScoreModel* model) const { FreeScoreModel(model); }
};
using ModelPtr = std::unique_ptr<ScoreModel, ModelDeleter>;

struct ReadOutcome {
    int result = 0;
    ModelPtr model;
    size_t consumed = 0; // bytes taken from the source
};

// Reads score data bytes as a chunk of `size` bytes (all of them by default)
// followed by `after` bytes that must stay unread.
inline ReadOutcome ReadBytes(const std::vector<uint8_t>& bytes, int byteOrder = kLittleEndian)
{
    MemorySource source{bytes.data(), bytes.size()};
    ScoreModel* model = nullptr;
    ReadOutcome outcome;
    outcome.result = ReadScoreData(static_cast<uint32_t>(bytes.size()), byteOrder, ReadFromMemorySource, &source,
                                   &model);
    outcome.model.reset(model);
    outcome.consumed = bytes.size() - source.remaining;
    return outcome;
}

inline ReadOutcome ReadSpec(const mtdwriter::ScoreDataSpec& spec,
                            mtdwriter::ByteOrder order = mtdwriter::ByteOrder::kRiff)
{
    return ReadBytes(mtdwriter::WriteScoreData(spec, order),
                     order == mtdwriter::ByteOrder::kRiff ? kLittleEndian : kBigEndian);
}

inline mtdwriter::MeasureSpec Measure(uint32_t length, uint32_t flags, bool empty = false)
{
    mtdwriter::MeasureSpec measure;
    measure.length = length;
    measure.flags = flags;
    measure.empty = empty;
    return measure;
}

inline mtdwriter::PartSpec Part(std::string name, std::optional<uint8_t> program = 0,
                                std::vector<mtdwriter::RunSpec> runs = {})
{
    mtdwriter::PartSpec part;
    part.name = std::move(name);
    part.program = program;
    part.runs = std::move(runs);
    return part;
}

inline mtdwriter::DynamicsListSpec DynamicsList(uint16_t mask, std::vector<mtdwriter::DynamicsItemSpec> items)
{
    mtdwriter::DynamicsListSpec list;
    list.voiceMask = mask;
    list.items = std::move(items);
    return list;
}

inline mtdwriter::RampListSpec RampList(uint16_t mask, std::vector<mtdwriter::RampItemSpec> items)
{
    mtdwriter::RampListSpec list;
    list.voiceMask = mask;
    list.items = std::move(items);
    return list;
}

// One page, one system of two staves (parts 1 and 2), two measures per staff
// with one quarter note each, two note values, a chord box and a hot spot.
inline mtdwriter::ScoreDataSpec SmallScore()
{
    using namespace mtdwriter;
    ScoreDataSpec spec;
    spec.version = std::array<uint8_t, 2>{0, 1};
    spec.noteShapes = {{3, 0, 200, 160}, {4, 0, 220, 180}};
    spec.noteValues = {{48, 0x00, 60, 0}, {24, 0x12, 62, 1}};
    spec.hotspotDefs = {{19, 1, 5, 400, 200}};
    spec.chords = {{"C", 1, 0, 1, 0, {{6, 1, 0, 0, 0}, {5, 0, 3, 3, 48}}}};
    spec.parts = {Part("Flute", 73, {{std::nullopt, 0, 2, 4}}), Part("Piano", 0, {{0u, 2, 2, 4}})};
    spec.parts[0].valueA = 1;
    spec.parts[0].valueB = 2;
    spec.parts[0].valueE = 3;
    spec.parts[0].staffPairRole = 2;
    spec.parts[1].staffPairRole = 1;
    spec.parts[1].previewPart = 1;
    spec.measureTable = MeasureTableSpec();
    spec.measureTable->endTime = 100;
    spec.measureTable->measures = {Measure(192, 3), Measure(192, 3)};
    spec.measureTable->columns = {{0, 50}};

    LayoutSpec layout;
    LayoutPageSpec page;
    page.left = 0;
    page.top = 0;
    page.right = 12240;
    page.bottom = 15840;
    page.chordBoxes = {{1000, 600, 400, 300, 1}};
    page.hotspots = {{0, 2000, 800}};
    SystemSpec system;
    system.innerLeft = 1440;
    system.innerRight = 10800;
    system.left = 1000;
    system.right = 10800;
    for (int s = 0; s < 2; ++s) {
        StaffSpec staff;
        staff.linesTop = 2000 + 2000 * s;
        staff.linesBottom = staff.linesTop + 400;
        staff.top = staff.linesTop - 200;
        staff.bottom = staff.linesBottom + 200;
        staff.upperBound = staff.top;
        staff.lowerBound = staff.bottom;
        staff.partNumber = static_cast<uint8_t>(s + 1);
        staff.firstMeasureOffset = 400;
        staff.signs = {{1440, 1700, 6}};
        for (int m = 0; m < 2; ++m) {
            LayoutMeasureSpec measure;
            measure.width = 4000;
            ElementSpec element;
            element.column = 200;
            element.width = 1000;
            element.notes = {{200, static_cast<int16_t>(m)}};
            measure.elements = {element};
            staff.measures.push_back(measure);
        }
        system.staves.push_back(staff);
    }
    page.systems = {system};
    layout.pages = {page};
    spec.layout = layout;
    return spec;
}

} // namespace scoredata_test
