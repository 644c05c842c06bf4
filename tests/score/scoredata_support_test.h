// Shared helpers of the score-data tests: reading written score data into a
// model, and a small complete score description.
#pragma once

#include "score/file/chunkio.h"
#include "score/model/scoremodel.h"
#include "tools/writer/sample_scoredata.h"
#include "tools/writer/scoredata_writer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scoredata_test {

struct ModelDeleter {
    void operator()(score::ScoreModel* model) const { score::FreeScoreModel(model); }
};
using ModelPtr = std::unique_ptr<score::ScoreModel, ModelDeleter>;

struct ReadOutcome {
    int result = 0;
    ModelPtr model;
    size_t consumed = 0; // bytes taken from the source
};

// Reads score data bytes as a chunk of `size` bytes (all of them by default)
// followed by `after` bytes that must stay unread.
inline ReadOutcome ReadBytes(const std::vector<uint8_t>& bytes, int byteOrder = score::kLittleEndian)
{
    score::MemorySource source{bytes.data(), bytes.size()};
    score::ScoreModel* model = nullptr;
    ReadOutcome outcome;
    outcome.result = score::ReadScoreData(static_cast<uint32_t>(bytes.size()), byteOrder, score::ReadFromMemorySource, &source,
                                   &model);
    outcome.model.reset(model);
    outcome.consumed = bytes.size() - source.remaining;
    return outcome;
}

inline ReadOutcome ReadSpec(const mtdwriter::ScoreDataSpec& spec,
                            mtdwriter::ByteOrder order = mtdwriter::ByteOrder::kRiff)
{
    return ReadBytes(mtdwriter::WriteScoreData(spec, order),
                     order == mtdwriter::ByteOrder::kRiff ? score::kLittleEndian : score::kBigEndian);
}

using mtdwriter::DynamicsList;
using mtdwriter::Measure;
using mtdwriter::Part;
using mtdwriter::RampList;
using mtdwriter::SmallScore;

} // namespace scoredata_test
