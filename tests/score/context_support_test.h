// Helpers of the context, cursor and services tests: grid scores read into
// models, the geometry of their notes, and a guard that leaves no current
// context behind.
#pragma once

#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"
#include "scoredata_support_test.h"
#include "tools/scoregen/grid_score.h"

#include <gtest/gtest.h>

namespace context_test {

using scoredata_test::ModelPtr;
using scoregen::GridGeometry;
using scoregen::GridScore;

inline ModelPtr Load(const mtdwriter::ScoreDataSpec& spec)
{
    scoredata_test::ReadOutcome outcome = scoredata_test::ReadSpec(spec);
    EXPECT_GE(outcome.result, 0);
    EXPECT_NE(outcome.model, nullptr);
    return std::move(outcome.model);
}

inline ModelPtr LoadGrid(const GridScore& grid)
{
    return Load(scoregen::MakeGridScore(grid));
}

// Centre of the first note of element `e` of measure `m` (in its system) on
// the staff of `part` in system `s` of a page.
inline std::pair<int, int> NoteCentre(const score::ScoreModel& model, int page, int s, int part, int m, int e)
{
    const score::SystemRecord& system = model.pages[static_cast<size_t>(page)].systems[s];
    const score::NoteRecord& note = system.staves[part].measures[m].elements[e].notes[0];
    return {(note.rect.left + note.rect.right) / 2, (note.rect.top + note.rect.bottom) / 2};
}

// Drops the current context before and after each test.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { ClearCurrent(); }
    void TearDown() override { ClearCurrent(); }
    static void ClearCurrent() { score::FreeScoreContext(score::SetCurrentContext(nullptr, 0)); }

    // Makes `context` current with `kind`, freeing the previous one.
    static void MakeCurrent(score::ScoreContext* context, int kind) { score::FreeScoreContext(score::SetCurrentContext(context, kind)); }

    static std::vector<int> MeasureNumbersOfWalk(const score::ScoreContext* context, int level = score::kEveryMeasure)
    {
        std::vector<int> numbers;
        score::ScoreCursor cursor;
        score::ResetScoreCursor(context, &cursor);
        do
            numbers.push_back(score::PositionMeasureNumber(cursor.position));
        while (score::AdvanceCursor(context, level, &cursor, &cursor, 0) == 1);
        return numbers;
    }
};

} // namespace context_test
