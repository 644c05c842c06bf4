// A regular score in the writer's terms.
#include "tools/scoregen/grid_score.h"

namespace scoregen {

namespace {

// Rounds down to a multiple of 20 twips, so 1371 becomes 1360; values already on that grid are
// returned unchanged.
uint32_t Round20(uint32_t value)
{
    return value / 20 * 20;
}

} // namespace

// Each system is one kStaffSpacing tall per part, plus kSystemGap. With the default two parts that
// is 2 * 2000 + 800 = 4800, so system 1 starts at 1440 + 4800 = 6240.
uint32_t GridGeometry::SystemTop(const GridScore& grid, int system)
{
    return kTopMargin
        + static_cast<uint32_t>(system) * (static_cast<uint32_t>(grid.parts) * kStaffSpacing + kSystemGap);
}

// Staves of a system are stacked kStaffSpacing apart: system 0, part 1 starts at 1440 + 2000 =
// 3440.
uint32_t GridGeometry::StaffTop(const GridScore& grid, int system, int part)
{
    return SystemTop(grid, system) + static_cast<uint32_t>(part) * kStaffSpacing;
}

// Shares the 11000 - 1000 - 400 = 9600 twips right of the first-measure offset evenly among the
// measures. Two measures give 4800 each; seven give 1371, rounded to 1360, and the remainder is
// left at the right end.
uint32_t GridGeometry::MeasureWidth(const GridScore& grid)
{
    return Round20((kInnerRight - kInnerLeft - kFirstMeasureOffset) / static_cast<uint32_t>(grid.measuresPerSystem));
}

// With the defaults, 4800 / 2 = 2400.
uint32_t GridGeometry::ElementWidth(const GridScore& grid)
{
    return Round20(MeasureWidth(grid) / static_cast<uint32_t>(grid.elementsPerMeasure));
}

// With the defaults, measure 1 starts at 1000 + 400 + 4800 = 6200.
uint32_t GridGeometry::MeasureLeft(const GridScore& grid, int measureInSystem)
{
    return kInnerLeft + kFirstMeasureOffset + static_cast<uint32_t>(measureInSystem) * MeasureWidth(grid);
}

mtdwriter::ScoreDataSpec MakeGridScore(const GridScore& grid)
{
    using namespace mtdwriter;
    ScoreDataSpec spec;
    spec.version = std::array<uint8_t, 2>{0, 2};
    spec.noteShapes = grid.noteShapes;
    spec.noteValues = grid.noteValues;

    LayoutSpec layout;
    layout.firstMeasureNumber = 1;
    // Total systems over all pages, used below for the runs and the measure table.
    const int systems = grid.pages * grid.systemsPerPage;
    const uint32_t elementWidth = GridGeometry::ElementWidth(grid);
    // Counts elements over the whole score in layout order (page, system, staff, measure). Note
    // values therefore keep cycling through the score instead of restarting on each staff.
    int elementNumber = 0;
    for (int p = 0; p < grid.pages; ++p) {
        LayoutPageSpec page;
        page.right = GridGeometry::kPageWidth;
        page.bottom = GridGeometry::kPageHeight;
        for (int s = 0; s < grid.systemsPerPage; ++s) {
            SystemSpec systemSpec;
            systemSpec.innerLeft = GridGeometry::kInnerLeft;
            systemSpec.innerRight = GridGeometry::kInnerRight;
            systemSpec.left = GridGeometry::kInnerLeft - 200;
            systemSpec.right = GridGeometry::kInnerRight;
            for (int part = 0; part < grid.parts; ++part) {
                StaffSpec staff;
                // Passes the system's index on its own page, so every page's first system starts
                // again at kTopMargin.
                staff.top = GridGeometry::StaffTop(grid, s, part);
                // The staff box is 400 above the lines, 800 of lines and 400 below. That uses 1600
                // of the 2000 kStaffSpacing and leaves 400 between staves.
                staff.linesTop = staff.top + 400;
                staff.linesBottom = staff.linesTop + GridGeometry::kLinesHeight;
                staff.bottom = staff.linesBottom + 400;
                staff.upperBound = staff.top;
                staff.lowerBound = staff.bottom;
                staff.topTrim = 200;
                staff.bottomTrim = 200;
                staff.partNumber = static_cast<uint8_t>(part + 1);
                staff.firstMeasureOffset = GridGeometry::kFirstMeasureOffset;
                for (int m = 0; m < grid.measuresPerSystem; ++m) {
                    LayoutMeasureSpec measure;
                    measure.width = GridGeometry::MeasureWidth(grid);
                    for (int e = 0; e < grid.elementsPerMeasure; ++e) {
                        ElementSpec element;
                        element.column = GridGeometry::kNoteColumn;
                        element.width = elementWidth;
                        for (int n = 0; n < grid.notesPerElement; ++n) {
                            LayoutNoteSpec note;
                            // Each further note of an element sits 120 higher: 600, 480, 360 and
                            // so on.
                            note.y = GridGeometry::kNoteY - static_cast<uint32_t>(n) * 120;
                            // With the four default values, element 5's second note takes (5 + 1)
                            // % 4 = 2. An empty value list gives every note index 0.
                            note.value = static_cast<int16_t>(grid.noteValues.empty()
                                    ? 0
                                    : (elementNumber + n) % static_cast<int>(grid.noteValues.size()));
                            element.notes.push_back(note);
                        }
                        measure.elements.push_back(std::move(element));
                        ++elementNumber;
                    }
                    staff.measures.push_back(std::move(measure));
                }
                systemSpec.staves.push_back(std::move(staff));
            }
            page.systems.push_back(std::move(systemSpec));
        }
        layout.pages.push_back(std::move(page));
    }
    spec.layout = std::move(layout);

    const uint16_t perStaff = static_cast<uint16_t>(grid.measuresPerSystem * grid.elementsPerMeasure);
    for (int part = 0; part < grid.parts; ++part) {
        PartSpec partSpec;
        partSpec.name = "Part " + std::to_string(part + 1);
        partSpec.program = 0;
        // Each play appends the part's full sequence of runs again, so the part is played from the
        // start once more.
        for (int play = 0; play < grid.plays; ++play)
            for (int system = 0; system < systems; ++system) {
                RunSpec run;
                // Matches the layout's element numbering: system by system, part by part within a
                // system, perStaff elements per staff. With the defaults perStaff is 4, so part 0
                // of system 1 starts at (1 * 2 + 0) * 4 = 8.
                run.firstElement = static_cast<uint16_t>((system * grid.parts + part) * perStaff);
                run.elementCount = perStaff;
                run.level = 4;
                partSpec.runs.push_back(run);
            }
        spec.parts.push_back(std::move(partSpec));
    }

    MeasureTableSpec table;
    // One table entry per element column, per play. The defaults give 2 systems * 2 measures * 2
    // elements * 1 play = 8.
    const int measures = systems * grid.measuresPerSystem * grid.elementsPerMeasure * grid.plays;
    // One bit per part, so 2 parts give 3. Shifting a 32-bit one by 32 or more is undefined, so 32
    // or more parts take all bits directly.
    const uint32_t allParts = grid.parts >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << grid.parts) - 1;
    std::vector<uint32_t> starts;
    for (int m = 0; m < measures; ++m) {
        MeasureSpec measure;
        measure.length = grid.stepLength;
        measure.flags = allParts;
        table.measures.push_back(measure);
        // Starts are evenly spaced stepTime apart and kept in the table's single column.
        starts.push_back(static_cast<uint32_t>(m) * grid.stepTime);
    }
    table.columns.push_back(std::move(starts));
    // Ends one step after the last start: with the defaults, 8 * 96 = 768.
    table.endTime = static_cast<uint32_t>(measures) * grid.stepTime;
    spec.measureTable = std::move(table);
    return spec;
}

} // namespace scoregen
