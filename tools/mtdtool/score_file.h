// What the commands that play or export a whole score share: reading the
// score file with the command's own error messages, and the whole-score
// context made current for as long as the command needs it.
#pragma once

#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace mtdtool {

using ScoreModelPointer = std::unique_ptr<score::ScoreModel, void (*)(score::ScoreModel*)>;

struct LoadedScore {
    int result = 0; // the reader's result: 0, damage (positive) or failure (negative)
    ScoreModelPointer model{nullptr, score::FreeScoreModel};
};

// Reads `input`; on failure prints "mtdtool COMMAND: ..." and returns false
// with `exitStatus` set.
bool LoadScoreFile(
    std::string_view command, const std::string& input, std::ostream& err, LoadedScore* loaded, int* exitStatus);

// Prints the damage note of a score read with a positive result.
void ReportDamage(std::string_view command, const std::string& input, int result, std::ostream& err);

// Leaves no current context behind over a model that is about to go.
class WholeScore {
public:
    explicit WholeScore(score::ScoreModel* model) { previous_ = score::OpenWholeScore(model); }
    ~WholeScore()
    {
        score::ScoreContext* ours = score::SetCurrentContext(nullptr, 0);
        if (ours != previous_)
            FreeScoreContext(ours);
        score::FreeScoreContext(previous_);
    }
    WholeScore(const WholeScore&) = delete;
    WholeScore& operator=(const WholeScore&) = delete;

private:
    score::ScoreContext* previous_ = nullptr;
};

} // namespace mtdtool
