/*
 * Builds score-data descriptions for tests. Small helpers fill the named fields of measure, part
 * and masked-list specs, moving the strings and vectors passed in. SmallScore assembles one fixed
 * description with every list and table filled. Its single layout page holds one system of two
 * staves, two measures per staff and one element per measure. The result is the same on every
 * call.
 */
#include "tools/writer/sample_scoredata.h"

namespace mtdwriter {

MeasureSpec Measure(uint32_t length, uint32_t flags, bool empty)
{
    MeasureSpec measure;
    measure.length = length;
    measure.flags = flags;
    measure.empty = empty;
    return measure;
}

// The name and runs are moved into the spec, not copied.
PartSpec Part(std::string name, std::optional<uint8_t> program, std::vector<RunSpec> runs)
{
    PartSpec part;
    part.name = std::move(name);
    part.program = program;
    part.runs = std::move(runs);
    return part;
}

DynamicsListSpec DynamicsList(uint16_t mask, std::vector<DynamicsItemSpec> items)
{
    DynamicsListSpec list;
    list.voiceMask = mask;
    list.items = std::move(items);
    return list;
}

RampListSpec RampList(uint16_t mask, std::vector<RampItemSpec> items)
{
    RampListSpec list;
    list.voiceMask = mask;
    list.items = std::move(items);
    return list;
}

ScoreDataSpec SmallScore()
{
    ScoreDataSpec spec;
    spec.version = std::array<uint8_t, 2>{0, 1};
    spec.noteShapes = {{3, 0, 200, 160}, {4, 0, 220, 180}};
    spec.noteValues = {{48, 0x00, 60, 0}, {24, 0x12, 62, 1}};
    spec.hotspotDefs = {{19, 1, 5, 400, 200}};
    spec.chords = {{"C", 1, 0, 1, 0, {{6, 1, 0, 0, 0}, {5, 0, 3, 3, 48}}}};
    // The two parts get programs 73 and 0. The first run has no measure index and the second has
    // measure index 0.
    spec.parts = {Part("Flute", 73, {{std::nullopt, 0, 2, 4}}), Part("Piano", 0, {{0u, 2, 2, 4}})};
    // These values are set only on the first part. The second part's preview part is 1 and the two
    // parts get different staff-pair roles.
    spec.parts[0].valueA = 1;
    spec.parts[0].valueB = 2;
    spec.parts[0].valueE = 3;
    spec.parts[0].staffPairRole = 2;
    spec.parts[1].staffPairRole = 1;
    spec.parts[1].previewPart = 1;
    spec.measureTable = MeasureTableSpec();
    spec.measureTable->endTime = 100;
    // Two measures of length 192 with flags 3, matching the two measures drawn on each staff.
    spec.measureTable->measures = {Measure(192, 3), Measure(192, 3)};
    spec.measureTable->columns = {{0, 50}};

    LayoutSpec layout;
    LayoutPageSpec page;
    page.left = 0;
    page.top = 0;
    // The page is 12240 by 15840 twips.
    page.right = 12240;
    page.bottom = 15840;
    page.chordBoxes = {{1000, 600, 400, 300, 1}};
    page.hotspots = {{0, 2000, 800}};
    SystemSpec system;
    system.innerLeft = 1440;
    system.innerRight = 10800;
    system.left = 1000;
    system.right = 10800;
    // The two staves' top lines are 2000 twips apart. Each staff's lines span 400 twips, with 200
    // twips of margin above and below that also serve as its bounds.
    for (int s = 0; s < 2; ++s) {
        StaffSpec staff;
        staff.linesTop = 2000 + 2000 * s;
        staff.linesBottom = staff.linesTop + 400;
        staff.top = staff.linesTop - 200;
        staff.bottom = staff.linesBottom + 200;
        staff.upperBound = staff.top;
        staff.lowerBound = staff.bottom;
        // partNumber s + 1 assigns the staves to parts 1 and 2.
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

} // namespace mtdwriter
