// Scripts of encoded playback actions and the performer prototypes.
#include "playback/script.h"

#include "playback/performers.h"

namespace playback {

void CScript::WriteWord(uint16_t word)
{
    // The buffer is made on the first write, so a script never written to holds none and counts as
    // empty.
    if (!words_)
        words_ = std::make_shared<std::vector<uint16_t>>();
    words_->push_back(word);
}

uint16_t CScript::ReadWord()
{
    if (!words_ || cursor_ < 0 || static_cast<size_t>(cursor_) >= words_->size())
        return 0;
    return (*words_)[static_cast<size_t>(cursor_++)];
}

CScript& CScript::Append(const CPerformer& performer)
{
    // The opcode word goes first so that ReadPerformer can pick the prototype before any operand
    // is read.
    WriteWord(performer.GetOpcode());
    performer.WriteOperands(*this);
    return *this;
}

bool CScript::IsAtEnd() const
{
    return !words_ || cursor_ < 0 || static_cast<size_t>(cursor_) >= words_->size();
}

bool CScript::IsEmpty() const
{
    return !words_ || words_->empty();
}

void CScript::Run(PerformanceActions& performance)
{
    // Rewinding first lets the script run again from its first action, wherever an earlier read
    // left the cursor.
    Rewind();
    while (!IsAtEnd()) {
        CPerformer* performer = ReadPerformer(*this);
        if (!performer)
            break;
        performer->Perform(performance);
    }
}

CPerformer* PerformerPrototype(uint16_t opcode)
{
    // Built on first use, in the order the program's globals are built.
    static CNoteUnLite noteUnLite;
    static CJumpToXY jumpToXY;
    static CNewMeas newMeas;
    static CNoteLite noteLite;
    static CNoteOff noteOff;
    static CPageDraw pageDraw;
    static CPageTurn pageTurn;
    static CShowSlices showSlices;
    static CStop stop;
    static CTempoChange tempoChange;
    static CPerformer* const table[kOpCount] = {
        &stop, &pageTurn, &pageDraw, &jumpToXY, &noteLite, &noteUnLite, &noteOff, &showSlices, &newMeas, &tempoChange,
    };
    return opcode < kOpCount ? table[opcode] : nullptr;
}

CPerformer* ReadPerformer(CScript& script)
{
    // The result is a shared prototype, and reading operands overwrites those from the last read
    // of the same opcode, so it must be performed before the next read.
    CPerformer* performer = PerformerPrototype(script.ReadWord());
    if (!performer) {
        // After an unknown opcode the rest of the words can't be decoded, so the cursor is run to
        // the end and the caller's loop stops.
        while (!script.IsAtEnd())
            script.ReadWord();
        return nullptr;
    }
    performer->ReadOperands(script);
    return performer;
}

} // namespace playback
