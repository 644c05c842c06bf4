// A MidiDataWriter that records every call, checks the writer contract
// (times never decrease, every channel message is well formed) and can be
// told to fail at a given call.
#pragma once

#include "playback/midi_data_writer.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Records each writer call as a RecordedCall in calls and checks the writer contract as the calls
// arrive. Every override except Discard goes through the private Record. Record sets
// callAfterFailure for calls that come after an injected failure, and sets timeWentBack when a
// timed call's time is below the last timed one. It then appends the call and returns false only
// for the call whose index equals failAtCall. Begin and Finish are untimed, so they neither move
// nor check the last time. Discard is appended directly, sets discarded and always returns true.
struct RecordedCall {
    std::string what;   // "event", "tempo", "timesig", "advance", "begin", "end", "finish", "discard"
    int32_t time = 0;
    // For events a is the status, b the channel, c data1 and d data2; tempo puts microseconds in
    // a, timesig puts numerator and beat in a and b, and begin puts its two counts in a and b.
    int a = 0, b = 0, c = 0, d = 0;

    bool operator==(const RecordedCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedCall& call)
{
    return out << call.what << "@" << call.time << "(" << call.a << "," << call.b << "," << call.c << "," << call.d
               << ")";
}

inline RecordedCall NoteOn(int32_t time, int channel, int note, int velocity)
{
    return {"event", time, 0x90, channel, note, velocity};
}

class RecordingWriter : public playback::MidiDataWriter {
public:
    bool ChannelEvent(int32_t time, int status, int channel, int data1, int data2) override
    {
        if (!playback::IsValidChannelEvent(status, channel, data1, data2))
            malformed = true;
        // Program change and channel pressure carry one data byte, so data2 is stored as 0 and an
        // expected call need not match whatever was passed.
        bool oneByte = status == playback::kMidiProgramChange || status == playback::kMidiChannelPressure;
        return Record({"event", time, status, channel, data1, oneByte ? 0 : data2}, true);
    }
    bool Tempo(uint32_t microseconds, int32_t time) override
    {
        return Record({"tempo", time, static_cast<int>(microseconds)}, true);
    }
    bool TimeSignature(int numerator, int32_t beat, int32_t time) override
    {
        return Record({"timesig", time, numerator, beat}, true);
    }
    bool AdvanceTo(int32_t time) override { return Record({"advance", time}, true); }
    bool Begin(int tempoChanges, int parts) override { return Record({"begin", 0, tempoChanges, parts}, false); }
    bool End(int32_t time) override { return Record({"end", time}, true); }
    bool Finish() override { return Record({"finish"}, false); }
    bool Discard() override
    {
        calls.push_back({"discard"});
        discarded = true;
        return true;
    }

    // Channel messages only.
    std::vector<RecordedCall> Events() const
    {
        std::vector<RecordedCall> events;
        for (const auto& call : calls) {
            if (call.what == "event")
                events.push_back(call);
        }
        return events;
    }

    // Notes still sounding at the end: (channel, note) -> count.
    std::map<std::pair<int, int>, int> HangingNotes() const
    {
        std::map<std::pair<int, int>, int> sounding;
        for (const auto& call : calls) {
            if (call.what != "event" || (call.a != 0x90 && call.a != 0x80))
                continue;
            auto key = std::make_pair(call.b, call.c);
            // A note-on with velocity 0 counts as a note-off, and an off with nothing sounding is
            // ignored rather than going below zero; for example on, on, off for channel 0 note 60
            // leaves a count of 1.
            if (call.a == 0x90 && call.d > 0)
                ++sounding[key];
            else if (sounding[key] > 0)
                --sounding[key];
        }
        std::map<std::pair<int, int>, int> hanging;
        for (const auto& [key, count] : sounding) {
            if (count > 0)
                hanging[key] = count;
        }
        return hanging;
    }

    std::vector<RecordedCall> calls;
    int failAtCall = -1;        // index of the call that fails
    bool malformed = false;     // a value outside MIDI range reached the writer
    bool timeWentBack = false;
    bool callAfterFailure = false;
    bool discarded = false;

private:
    bool Record(RecordedCall call, bool timed)
    {
        if (failed_)
            callAfterFailure = true;
        if (timed) {
            if (call.time < lastTime_)
                timeWentBack = true;
            lastTime_ = call.time;
        }
        calls.push_back(call);
        // This is the index of the call just pushed, and the default of -1 never matches;
        // failAtCall 2 makes the third recorded call return false.
        if (static_cast<int>(calls.size()) - 1 == failAtCall) {
            failed_ = true;
            return false;
        }
        return true;
    }

    // Starting at INT32_MIN means the first timed call can never be flagged as going back.
    int32_t lastTime_ = INT32_MIN;
    bool failed_ = false;
};
