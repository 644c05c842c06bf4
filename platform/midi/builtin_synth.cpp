// The built-in synthesizer: FluidSynth driven by our own engine thread, which
// renders in blocks of 64 frames, applies the events due before each block
// and reports a position only once the sink has played its block.
#include "platform/audio/pcm_sink.h"
#include "platform/midi/engine_port.h"

#include <fluidsynth.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

constexpr int kBlockFrames = 64;
constexpr size_t kMaxPendingReports = 8192;

void QuietFluidLog(int, const char*, void*) {}

void QuietenFluidSynth()
{
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_WARN, QuietFluidLog, nullptr);
        fluid_set_log_function(FLUID_INFO, QuietFluidLog, nullptr);
        fluid_set_log_function(FLUID_DBG, QuietFluidLog, nullptr);
    });
}

class BuiltinSynthPort final : public EnginePort {
public:
    BuiltinSynthPort(MidiStreamClient* client, fluid_settings_t* settings, fluid_synth_t* synth,
                     std::unique_ptr<PcmSink> sink, const BuiltinSynthOptions& options)
        : EnginePort(kPcmSampleRate, client), settings_(settings), synth_(synth), sink_(std::move(sink)),
          paced_(sink_->IsPaced()), tailFrames_(std::max(options.tailFrames, 0)), gain_(options.gain),
          gainFactor_(options.gainFactor)
    {
        FollowGain();
        StartEngine();
    }

    ~BuiltinSynthPort() override
    {
        StopEngine();
        sink_->Drain();
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }

    int64_t ReportFrame() const override { return reportFrame_.load(std::memory_order_relaxed); }
    int64_t FramesRendered() const override { return rendered_.load(std::memory_order_acquire); }

private:
    struct Report {
        int64_t frame;
        MidiStreamBuffer* buffer;
        uint32_t offset;
        bool done;
    };

    void Apply(uint32_t message)
    {
        if (message == kEngineAllNotesOff) {
            for (int channel = 0; channel < 16; ++channel) {
                fluid_synth_cc(synth_, channel, 64, 0);
                fluid_synth_all_notes_off(synth_, channel);
            }
            return;
        }
        int status = static_cast<int>(message & 0xF0);
        int channel = static_cast<int>(message & 0x0F);
        int data1 = static_cast<int>((message >> 8) & 0x7F);
        int data2 = static_cast<int>((message >> 16) & 0x7F);
        switch (status) {
        case 0x80: fluid_synth_noteoff(synth_, channel, data1); break;
        case 0x90:
            if (data2 == 0)
                fluid_synth_noteoff(synth_, channel, data1);
            else
                fluid_synth_noteon(synth_, channel, data1, data2);
            break;
        case 0xA0: fluid_synth_key_pressure(synth_, channel, data1, data2); break;
        case 0xB0: fluid_synth_cc(synth_, channel, data1, data2); break;
        case 0xC0: fluid_synth_program_change(synth_, channel, data1); break;
        case 0xD0: fluid_synth_channel_pressure(synth_, channel, data1); break;
        case 0xE0: fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7)); break;
        default: break;
        }
    }

    void FollowGain()
    {
        if (!gainFactor_)
            return;
        const float factor = std::clamp(gainFactor_(), 0.0f, 1.0f);
        if (factor == appliedFactor_)
            return;
        appliedFactor_ = factor;
        fluid_synth_set_gain(synth_, static_cast<float>(gain_ * factor));
    }

    void AddReport(const Report& report)
    {
        if (reportCount_ == kMaxPendingReports)
            DeliverOldest();
        reports_[(reportFirst_ + reportCount_) % kMaxPendingReports] = report;
        ++reportCount_;
    }

    void DeliverOldest()
    {
        Report report = reports_[reportFirst_];
        reportFirst_ = (reportFirst_ + 1) % kMaxPendingReports;
        --reportCount_;
        reportFrame_.store(report.frame, std::memory_order_relaxed);
        if (report.done) {
            report.buffer->done = true;
            if (client_)
                client_->OnStreamBufferDone(*report.buffer);
        } else if (client_) {
            client_->OnStreamPosition(*report.buffer, report.offset);
        }
    }

    void DeliverHeard()
    {
        if (reportCount_ == 0)
            return;
        int64_t heard = sink_->FramesWritten() - sink_->Delay();
        while (reportCount_ > 0 && reports_[reportFirst_].frame <= heard)
            DeliverOldest();
    }

    void DropReports()
    {
        reportFirst_ = 0;
        reportCount_ = 0;
    }

    void PlayDueEvents()
    {
        int64_t frame = rendered_.load(std::memory_order_relaxed);
        MidiStreamSchedule::Due due;
        bool wasFinished = schedule_.Finished();
        while (schedule_.TakeDue(&due)) {
            if (due.hasEvent) {
                uint32_t type = due.event & kMidiEventTypeMask;
                if (type == kMidiEventShortMessage)
                    Apply(due.event & kMidiEventParameterMask);
                if (due.event & kMidiEventCallback)
                    AddReport({frame, due.buffer, due.offset, false});
            }
            if (due.bufferDone)
                AddReport({frame, due.buffer, due.buffer->bytesRecorded, true});
        }
        if (!wasFinished && schedule_.Finished())
            tailLeft_ = tailFrames_;
    }

    bool Idle()
    {
        return !paced_ && (!running_ || schedule_.Finished()) && tailLeft_ <= 0 && reportCount_ == 0
            && !HasMessages();
    }

    void EngineLoop() override
    {
        int16_t block[kBlockFrames * kPcmChannels];
        while (true) {
            running_ = FollowRunRequest([this] {
                Apply(kEngineAllNotesOff);
                DropReports();
                if (!paced_)
                    tailLeft_ = tailFrames_;
            });
            uint32_t message = 0;
            bool anyMessage = false;
            while (TakeMessage(&message)) {
                Apply(message);
                anyMessage = true;
            }
            if (anyMessage && !paced_)
                tailLeft_ = std::max(tailLeft_, static_cast<int64_t>(tailFrames_));
            if (running_)
                PlayDueEvents();
            if (Idle()) {
                if (QuitRequested())
                    break;
                WaitWhile([this] { return Idle() && RunRequestedNow() == running_; });
                continue;
            }
            if (QuitRequested() && (paced_ || tailLeft_ <= 0))
                break;
            FollowGain();
            fluid_synth_write_s16(synth_, kBlockFrames, block, 0, 2, block, 1, 2);
            if (!sink_->Write(block, kBlockFrames)) {
                // A device gone wrong: keep time without it rather than stall the stream.
                sink_ = MakeNullPcmSink();
                sink_->Write(block, kBlockFrames);
            }
            rendered_.fetch_add(kBlockFrames, std::memory_order_release);
            if (running_)
                schedule_.Advance(kBlockFrames);
            if (!paced_)
                tailLeft_ -= kBlockFrames;
            DeliverHeard();
        }
    }

    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
    std::unique_ptr<PcmSink> sink_;
    bool paced_;
    int tailFrames_;
    double gain_;
    std::function<float()> gainFactor_;
    // Engine thread only.
    float appliedFactor_ = 1.0f;
    bool running_ = false;
    int64_t tailLeft_ = 0;
    std::atomic<int64_t> reportFrame_{-1};   // read by the client during a report
    std::array<Report, kMaxPendingReports> reports_{};
    size_t reportFirst_ = 0;
    size_t reportCount_ = 0;
    std::atomic<int64_t> rendered_{0};
};

} // namespace

int OpenBuiltinSynth(const BuiltinSynthOptions& options, MidiStreamClient* client, std::unique_ptr<MidiOutPort>* port)
{
    QuietenFluidSynth();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings)
        return kMidiNoMemory;
    fluid_settings_setnum(settings, "synth.sample-rate", kPcmSampleRate);
    fluid_settings_setint(settings, "synth.reverb.active", options.reverb ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.active", options.chorus ? 1 : 0);
    fluid_settings_setnum(settings, "synth.gain", options.gain);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return kMidiNoMemory;
    }
    const std::string& soundFont = options.soundFont.empty() ? std::string(kGeneralMidiSoundFont) : options.soundFont;
    if (fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return kMidiNotEnabled;
    }
    std::unique_ptr<PcmSink> sink = options.openSink ? options.openSink() : OpenDefaultPcmSink();
    if (!sink) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return kMidiAllocated;
    }
    *port = std::make_unique<BuiltinSynthPort>(client, settings, synth, std::move(sink), options);
    return kMidiNoError;
}

} // namespace platform
