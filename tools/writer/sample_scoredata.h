// A small but complete score-data description: one page, one system of two
// staves with notes, chords, a hot spot, parts and a measure table. Tests and
// the fuzz corpus start from it.
#pragma once

#include "tools/writer/scoredata_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace mtdwriter {

MeasureSpec Measure(uint32_t length, uint32_t flags, bool empty = false);
PartSpec Part(std::string name, std::optional<uint8_t> program = 0, std::vector<RunSpec> runs = {});
DynamicsListSpec DynamicsList(uint16_t mask, std::vector<DynamicsItemSpec> items);
RampListSpec RampList(uint16_t mask, std::vector<RampItemSpec> items);

// One page, one system of two staves (parts 1 and 2), two measures per staff
// with one quarter note each, two note values, a chord box and a hot spot.
ScoreDataSpec SmallScore();

} // namespace mtdwriter
