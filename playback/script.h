// CScript: every playback action due at one moment, encoded as 16-bit words
// (an opcode word, then its operand words). Copies share one word buffer:
// a word written through any copy is seen by all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace playback {

class CPerformer;
class PerformanceActions;

// The largest time a timeline uses, one below the largest 32-bit integer.
inline constexpr int32_t kTimelineLastTime = 2147483646;
// The time reported when nothing is due any more.
inline constexpr int32_t kTimelineNever = 2147483647;

class CScript {
public:
    explicit CScript(int32_t time = 0) : time_(time) {}

    void WriteWord(uint16_t word);
    // The word at the cursor, which then advances. Past the last word there is
    // nothing to read: 0, and the cursor stays at the end.
    uint16_t ReadWord();
    CScript& Append(const CPerformer& performer);
    void Rewind() { cursor_ = 0; }
    bool IsAtEnd() const;
    bool IsEmpty() const;
    // Lets go of the word buffer; the last script to let go frees it.
    void Release() { words_.reset(); }
    // Performs every action in the order it was appended.
    void Run(PerformanceActions& performance);

    int32_t Time() const { return time_; }
    void SetTime(int32_t time) { time_ = time; }
    int32_t Cursor() const { return cursor_; }
    size_t WordCount() const { return words_ ? words_->size() : 0; }
    const std::vector<uint16_t>* Words() const { return words_.get(); }

private:
    std::shared_ptr<std::vector<uint16_t>> words_;
    int32_t cursor_ = 0;
    int32_t time_ = 0;
};

} // namespace playback
