// Properties every performance timeline must have, checked against the score
// walk it was built from: times never go back; a lit slot is unlit before it
// is lit again and before the performance stops; a page is prefetched before
// it is turned to and shows before its notes light; notes stay lit at least
// the minimum; the measure numbers follow the score's; page states name the
// page of their time.
#pragma once

#include "playback/performers.h"
#include "playback/timeline_listing.h"
#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

inline void PrintTo(const playback::TimelineAction& action, std::ostream* out)
{
    *out << action.time << ' ' << playback::PerformerClassName(action.opcode);
    for (uint16_t word : action.operands)
        *out << ' ' << word;
}

namespace performance_test {

struct WalkStep {
    int32_t time = 0;
    int page = 0;
    int measure = 0;
};

inline std::vector<WalkStep> WalkSteps(const score::ScoreContext* context, bool midiTiming)
{
    std::vector<WalkStep> steps;
    score::ScoreCursor cursor;
    score::ResetScoreCursor(context, &cursor);
    do
        steps.push_back({static_cast<int32_t>(midiTiming ? cursor.tick : cursor.sourceTime),
                         score::PositionPage(cursor.position), score::PositionMeasureNumber(cursor.position)});
    while (score::AdvanceCursor(context, score::kLevelElement, &cursor, &cursor, 0) == 1);
    return steps;
}

// The step in force at `time`: the last one that began at or before it.
inline const WalkStep* StepAt(const std::vector<WalkStep>& steps, int32_t time)
{
    const WalkStep* found = nullptr;
    for (const WalkStep& step : steps)
        if (step.time <= time)
            found = &step;
    return found;
}

// Every broken property, one line each; empty when all hold.
inline std::vector<std::string> TimelineProblems(const std::vector<playback::TimelineAction>& events,
                                                 const std::vector<playback::TimelineAction>& pages,
                                                 const std::vector<WalkStep>& steps, int32_t minimumHighlight)
{
    std::vector<std::string> problems;
    auto problem = [&](int32_t time, const std::string& text) {
        std::ostringstream line;
        line << time << ": " << text;
        problems.push_back(line.str());
    };
    for (const auto* list : {&events, &pages})
        for (size_t i = 1; i < list->size(); ++i)
            if ((*list)[i].time < (*list)[i - 1].time)
                problem((*list)[i].time, "time goes back");
    if (steps.empty())
        return problems;

    std::map<int, int32_t> lit; // slot -> time lit
    int32_t stopTime = -1;
    for (const playback::TimelineAction& action : events)
        if (action.opcode == playback::kOpStop && stopTime < 0)
            stopTime = action.time;
    int shown = steps.front().page;
    int prefetched = -1;
    bool stopped = false;
    std::vector<int> measures;
    std::vector<int> expectedMeasures;
    for (const WalkStep& step : steps)
        if (expectedMeasures.empty() || expectedMeasures.back() != step.measure)
            expectedMeasures.push_back(step.measure);
    for (const playback::TimelineAction& action : events) {
        if (stopped)
            break;
        switch (action.opcode) {
        case playback::kOpNoteLite: {
            const int slot = action.operands[4];
            if (lit.count(slot))
                problem(action.time, "slot " + std::to_string(slot) + " lit again while lit");
            lit[slot] = action.time;
            const WalkStep* step = StepAt(steps, action.time);
            if (step && step->page != shown)
                problem(action.time, "a note of page " + std::to_string(step->page) + " lights while page " +
                                         std::to_string(shown) + " shows");
            break;
        }
        case playback::kOpNoteUnLite: {
            const int slot = action.operands[0];
            auto found = lit.find(slot);
            if (found == lit.end()) {
                problem(action.time, "slot " + std::to_string(slot) + " unlit while not lit");
                break;
            }
            // Only the end of the performance cuts a note short.
            if (action.time - found->second < minimumHighlight && action.time != stopTime)
                problem(action.time, "slot " + std::to_string(slot) + " lit only " +
                                         std::to_string(action.time - found->second));
            lit.erase(found);
            break;
        }
        case playback::kOpPageDraw:
            prefetched = action.operands[0];
            break;
        case playback::kOpPageTurn:
            if (prefetched < 0)
                problem(action.time, "a page turn without a prefetch");
            else
                shown = prefetched;
            prefetched = -1;
            lit.clear(); // the turn frees every lit note
            break;
        case playback::kOpNewMeas:
            measures.push_back(action.operands[0]);
            if (action.time != 0) {
                const WalkStep* step = StepAt(steps, action.time);
                if (!step || step->time != action.time || step->measure != action.operands[0])
                    problem(action.time, "measure " + std::to_string(action.operands[0]) + " is not the step's");
            }
            break;
        case playback::kOpStop:
            if (!lit.empty())
                problem(action.time, std::to_string(lit.size()) + " notes still lit at the stop");
            stopped = true;
            break;
        default:
            break;
        }
    }
    if (!stopped)
        problem(0, "the event timeline does not stop");
    if (measures != expectedMeasures)
        problem(0, "the measure numbers are not the score's");

    // Page states: each names the page of its time and scrolls there.
    std::map<int32_t, std::vector<const playback::TimelineAction*>> states;
    for (const playback::TimelineAction& action : pages)
        states[action.time].push_back(&action);
    for (const auto& [time, actions] : states) {
        if (actions.front()->opcode == playback::kOpStop)
            continue;
        if (actions.size() < 3 || actions[0]->opcode != playback::kOpPageDraw || actions[1]->opcode != playback::kOpPageTurn ||
            actions[2]->opcode != playback::kOpJumpToXY) {
            problem(time, "a page state is not prefetch, turn and jump");
            continue;
        }
        const WalkStep* step = StepAt(steps, time);
        if (step && step->page != actions[0]->operands[0])
            problem(time, "the page state shows page " + std::to_string(actions[0]->operands[0]) + " of page " +
                              std::to_string(step->page));
    }
    return problems;
}

inline std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace performance_test
