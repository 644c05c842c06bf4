// Reading timelines back for listings and checks.
#include "playback/timeline_listing.h"

#include "playback/performers.h"

#include <memory>

namespace playback {

namespace {

// Fresh performers, so that a listing never disturbs the shared prototypes.
std::unique_ptr<CPerformer> NewPerformer(uint16_t opcode)
{
    // Unknown opcodes get no performer, which ListTimeline takes as the end of a script.
    switch (opcode) {
    case kOpStop: return std::make_unique<CStop>();
    case kOpPageTurn: return std::make_unique<CPageTurn>();
    case kOpPageDraw: return std::make_unique<CPageDraw>();
    case kOpJumpToXY: return std::make_unique<CJumpToXY>();
    case kOpNoteLite: return std::make_unique<CNoteLite>();
    case kOpNoteUnLite: return std::make_unique<CNoteUnLite>();
    case kOpNoteOff: return std::make_unique<CNoteOff>();
    case kOpShowSlices: return std::make_unique<CShowSlices>();
    case kOpNewMeas: return std::make_unique<CNewMeas>();
    case kOpTempoChange: return std::make_unique<CTempoChange>();
    default: return nullptr;
    }
}

} // namespace

std::string_view PerformerClassName(uint16_t opcode)
{
    static constexpr std::string_view kNames[kOpCount] = {
        "CStop", "CPageTurn", "CPageDraw", "CJumpToXY", "CNoteLite",
        "CNoteUnLite", "CNoteOff", "CShowSlices", "CNewMeas", "CTempoChange",
    };
    // An opcode outside the table gives an empty name.
    return opcode < kOpCount ? kNames[opcode] : std::string_view();
}

std::vector<TimelineAction> ListTimeline(const CScore& timeline)
{
    std::vector<TimelineAction> actions;
    for (int32_t i = 0; i < timeline.Count(); ++i) {
        // A copy reads with its own cursor; the words are shared.
        CScript script = timeline.At(i);
        script.Rewind();
        while (!script.IsAtEnd()) {
            const uint16_t opcode = script.ReadWord();
            std::unique_ptr<CPerformer> performer = NewPerformer(opcode);
            // An unknown opcode ends this script's listing, leaving its remaining words unread.
            // The loop then goes on with the next script.
            if (!performer)
                break;
            performer->ReadOperands(script);
            // The operands are written back into a fresh script, so each action holds exactly the
            // words its performer writes, without the opcode.
            CScript operands;
            performer->WriteOperands(operands);
            TimelineAction& action = actions.emplace_back();
            // Every action of one script carries that script's time.
            action.time = script.Time();
            action.opcode = opcode;
            // Words() is null when no word was written, and the action's operands then stay empty.
            if (const std::vector<uint16_t>* words = operands.Words())
                action.operands = *words;
        }
    }
    return actions;
}

void PrintTimeline(const std::vector<TimelineAction>& actions, std::ostream& out)
{
    for (const TimelineAction& action : actions) {
        // One line per action: the time, the class name, then each operand word, separated by
        // tabs.
        out << action.time << '\t' << PerformerClassName(action.opcode);
        for (uint16_t word : action.operands)
            out << '\t' << word;
        out << '\n';
    }
}

} // namespace playback
