// Performers: one class per playback action. Each writes its operands into
// a script, reads them back, and carries the action out on a performance.
#pragma once

#include "playback/performance_actions.h"
#include "playback/script.h"

#include <cstdint>

namespace playback {

enum PerformerOpcode : uint16_t {
    kOpStop = 0,
    kOpPageTurn = 1,
    kOpPageDraw = 2,
    kOpJumpToXY = 3,
    kOpNoteLite = 4,
    kOpNoteUnLite = 5,
    kOpNoteOff = 6,
    kOpShowSlices = 7,
    kOpNewMeas = 8,
    kOpTempoChange = 9,
    kOpCount = 10,
};

class CPerformer {
public:
    virtual ~CPerformer() = default;
    virtual void Perform(PerformanceActions& performance) const = 0;
    virtual void WriteOperands(CScript& script) const = 0;
    virtual bool ReadOperands(CScript& script) = 0;
    virtual uint16_t GetOpcode() const = 0;
};

// An action with `N` operand words.
template <uint16_t Opcode, int N>
class PerformerWithOperands : public CPerformer {
public:
    void WriteOperands(CScript& script) const override
    {
        for (uint16_t word : operands_)
            script.WriteWord(word);
    }
    bool ReadOperands(CScript& script) override
    {
        for (uint16_t& word : operands_)
            word = script.ReadWord();
        return true;
    }
    uint16_t GetOpcode() const override { return Opcode; }

protected:
    uint16_t operands_[N > 0 ? N : 1] = {};
};

template <uint16_t Opcode>
class PerformerWithoutOperands : public CPerformer {
public:
    void WriteOperands(CScript&) const override {}
    bool ReadOperands(CScript&) override { return true; }
    uint16_t GetOpcode() const override { return Opcode; }
};

// Coordinates travel as their low 16 bits and come back as 0..65535.
inline uint16_t LowWord(int32_t value)
{
    return static_cast<uint16_t>(value & 0xFFFF);
}

class CStop : public PerformerWithoutOperands<kOpStop> {
public:
    void Perform(PerformanceActions& performance) const override { performance.EndPerformance(); }
};

class CPageTurn : public PerformerWithOperands<kOpPageTurn, 4> {
public:
    CPageTurn() = default;
    explicit CPageTurn(const score::PageRect& rect)
    {
        operands_[0] = LowWord(rect.left);
        operands_[1] = LowWord(rect.top);
        operands_[2] = LowWord(rect.right);
        operands_[3] = LowWord(rect.bottom);
    }
    score::PageRect Rect() const { return {operands_[0], operands_[1], operands_[2], operands_[3]}; }
    void Perform(PerformanceActions& performance) const override { performance.TurnPage(Rect()); }
};

class CPageDraw : public PerformerWithOperands<kOpPageDraw, 1> {
public:
    CPageDraw() = default;
    explicit CPageDraw(int page) { operands_[0] = LowWord(page); }
    int Page() const { return operands_[0]; }
    void Perform(PerformanceActions& performance) const override { performance.PrefetchPage(Page()); }
};

class CJumpToXY : public PerformerWithOperands<kOpJumpToXY, 4> {
public:
    CJumpToXY() = default;
    CJumpToXY(int x1, int y1, int x2, int y2)
    {
        operands_[0] = LowWord(x1);
        operands_[1] = LowWord(y1);
        operands_[2] = LowWord(x2);
        operands_[3] = LowWord(y2);
    }
    void Perform(PerformanceActions& performance) const override
    {
        performance.JumpTo(operands_[0], operands_[1], operands_[2], operands_[3]);
    }
};

class CNoteLite : public PerformerWithOperands<kOpNoteLite, 5> {
public:
    CNoteLite() = default;
    CNoteLite(const score::PageRect& rect, int slot)
    {
        operands_[0] = LowWord(rect.left);
        operands_[1] = LowWord(rect.top);
        operands_[2] = LowWord(rect.right);
        operands_[3] = LowWord(rect.bottom);
        operands_[4] = LowWord(slot);
    }
    score::PageRect Rect() const { return {operands_[0], operands_[1], operands_[2], operands_[3]}; }
    int Slot() const { return operands_[4]; }
    void Perform(PerformanceActions& performance) const override { performance.LightNote(Rect(), Slot()); }
};

class CNoteUnLite : public PerformerWithOperands<kOpNoteUnLite, 1> {
public:
    CNoteUnLite() = default;
    explicit CNoteUnLite(int slot) { operands_[0] = LowWord(slot); }
    int Slot() const { return operands_[0]; }
    void Perform(PerformanceActions& performance) const override { performance.UnlightNote(Slot()); }
};

// A pending note-off of the sequence builder; it is read back, not performed.
class CNoteOff : public PerformerWithOperands<kOpNoteOff, 2> {
public:
    CNoteOff() = default;
    CNoteOff(int note, int part)
    {
        operands_[0] = LowWord(note);
        operands_[1] = LowWord(part);
    }
    int Note() const { return operands_[0]; }
    int Part() const { return operands_[1]; }
    void Perform(PerformanceActions& performance) const override { performance.EndPerformance(); }
};

class CShowSlices : public PerformerWithoutOperands<kOpShowSlices> {
public:
    void Perform(PerformanceActions& performance) const override { performance.ShowSlices(); }
};

class CNewMeas : public PerformerWithOperands<kOpNewMeas, 1> {
public:
    CNewMeas() = default;
    explicit CNewMeas(int measure) { operands_[0] = LowWord(measure); }
    int Measure() const { return operands_[0]; }
    void Perform(PerformanceActions& performance) const override { performance.SetMeasure(Measure()); }
};

class CTempoChange : public PerformerWithOperands<kOpTempoChange, 2> {
public:
    CTempoChange() : CTempoChange(1, 1) {}
    CTempoChange(int tempo, int beat)
    {
        operands_[0] = LowWord(tempo);
        operands_[1] = LowWord(beat);
    }
    int Tempo() const { return operands_[0]; }
    int Beat() const { return operands_[1]; }
    void Perform(PerformanceActions& performance) const override
    {
        performance.ShowTempo(operands_[0], operands_[1]);
    }
};

// The prototype of an opcode (0-9), or null. Reading an action overwrites
// its prototype's operands, so a performer obtained by reading is valid until
// the next read of the same opcode. User-interface thread only.
CPerformer* PerformerPrototype(uint16_t opcode);

// Reads one action from the script. An opcode this system never writes gives
// null and leaves the rest of the script unread.
CPerformer* ReadPerformer(CScript& script);

} // namespace playback
