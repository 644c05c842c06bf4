// A regular score in the writer's terms: pages of systems, one staff per
// part, the same number of measures on every staff line and of elements in
// every measure, one or more notes per element; every part's k-th element
// of a measure starts at the same time step. Tests and benchmarks use it
// where the exact music matters less than a known, checkable layout.
#pragma once

#include "tools/writer/scoredata_writer.h"

#include <cstdint>
#include <vector>

namespace scoregen {

struct GridScore {
    int pages = 1;
    int systemsPerPage = 2;
    int parts = 2;
    int measuresPerSystem = 2;
    int elementsPerMeasure = 2;
    int notesPerElement = 1;
    int plays = 1; // the whole score repeated from the start this many times
    // The measure table has one entry per element column: the time steps at
    // which every part's elements start.
    uint32_t stepLength = 96; // ticks
    uint32_t stepTime = 96; // first-column time units
    // Note values the elements cycle through (index = element number mod size).
    std::vector<mtdwriter::NoteValueSpec> noteValues
        = {{96, 0, 60, 0}, {96, 2, 64, 0}, {96, 0, 0, 1}, {96, 8 | 4, 67, 0}};
    std::vector<mtdwriter::NoteShapeSpec> noteShapes = {{2, 0, 200, 160}, {3, 0, 200, 400}};
};

// Page geometry of a grid score, in twips.
struct GridGeometry {
    static constexpr uint32_t kPageWidth = 12240;
    static constexpr uint32_t kPageHeight = 15840;
    static constexpr uint32_t kInnerLeft = 1000;
    static constexpr uint32_t kInnerRight = 11000;
    static constexpr uint32_t kFirstMeasureOffset = 400;
    static constexpr uint32_t kTopMargin = 1440;
    static constexpr uint32_t kStaffSpacing = 2000;
    static constexpr uint32_t kSystemGap = 800;
    static constexpr uint32_t kLinesHeight = 800;
    static constexpr uint32_t kNoteColumn = 200;
    static constexpr uint32_t kNoteY = 600; // below the staff's top

    static uint32_t SystemTop(const GridScore& grid, int system);
    static uint32_t StaffTop(const GridScore& grid, int system, int part);
    static uint32_t MeasureWidth(const GridScore& grid);
    static uint32_t ElementWidth(const GridScore& grid);
    static uint32_t MeasureLeft(const GridScore& grid, int measureInSystem);
};

mtdwriter::ScoreDataSpec MakeGridScore(const GridScore& grid);

} // namespace scoregen
