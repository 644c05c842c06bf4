// The built-in synthesizer: the sound engine in our module vlmidisynth.so,
// loaded at the first opening so that start-up never pays for its libraries,
// driven by our own engine thread, which renders in blocks of 64 frames,
// applies the events due before each block and reports a position only once
// the sink has played its block. A paced sink takes the blocks a period at a
// time; between periods the engine wakes only for the reports.
#include "platform/audio/pcm_sink.h"
#include "platform/environment.h"
#include "platform/library_symbol.h"
#include "platform/midi/engine_port.h"
#include "platform/midi/synth_module/synth_module_abi.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

constexpr int kBlockFrames = 64;
constexpr size_t kMaxPendingReports = 8192;

struct SynthModule {
    VlSynthOpenFunction open = nullptr;
    VlSynthCloseFunction close = nullptr;
    VlSynthApplyFunction apply = nullptr;
    VlSynthSetGainFunction setGain = nullptr;
    VlSynthRenderFunction render = nullptr;
};

std::mutex& ModuleMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Why the last load failed, for the error text (guarded by ModuleMutex).
std::string& LastLoadFailure()
{
    static std::string text;
    return text;
}

std::filesystem::path ModulePath(const std::string& folder)
{
    if (!folder.empty())
        return std::filesystem::path(folder) / kSynthModuleFile;
    return platform::Environment::Current().ModuleDir() / kSynthModuleFile;
}

// The module for `folder`, loaded once and kept for the life of the process
// (its engine may hold threads and handlers of its own); null with the reason
// recorded when it cannot be loaded.
const SynthModule* LoadSynthModule(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(ModuleMutex());
    static std::map<std::string, SynthModule> loaded;
    const std::string path = ModulePath(folder).string();
    if (auto found = loaded.find(path); found != loaded.end())
        return &found->second;
    ::dlerror();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        LastLoadFailure() = reason ? reason : path + ": cannot be opened";
        return nullptr;
    }
    SynthModule module;
    VlSynthAbiVersionFunction version = nullptr;
    const bool complete = BindSymbol(library, VLSYNTH_ABI_VERSION_NAME, version) && BindSymbol(library, VLSYNTH_OPEN_NAME, module.open)
        && BindSymbol(library, VLSYNTH_CLOSE_NAME, module.close) && BindSymbol(library, VLSYNTH_APPLY_NAME, module.apply)
        && BindSymbol(library, VLSYNTH_SET_GAIN_NAME, module.setGain) && BindSymbol(library, VLSYNTH_RENDER_NAME, module.render);
    if (!complete || version() != VLSYNTH_ABI_VERSION) {
        LastLoadFailure() = path + (complete ? ": made for another version of the program" : ": not a synthesizer module");
        ::dlclose(library);
        return nullptr;
    }
    LastLoadFailure().clear();
    return &loaded.emplace(path, module).first->second;
}

class BuiltinSynthPort final : public EnginePort {
public:
    BuiltinSynthPort(MidiStreamClient* client, const SynthModule& module, VlSynth* synth,
                     std::unique_ptr<PcmSink> sink, const BuiltinSynthOptions& options)
        : EnginePort(kPcmSampleRate, client), module_(module), synth_(synth), sink_(std::move(sink)),
          paced_(sink_->IsPaced()), tailFrames_(std::max(options.tailFrames, 0)), gain_(options.gain),
          gainFactor_(options.gainFactor), openFallbackSink_(options.openFallbackSink)
    {
        FollowGain();
        StartEngine();
    }

    ~BuiltinSynthPort() override
    {
        StopEngine();
        sink_->Drain();
        module_.close(synth_);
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
        static_assert(kEngineAllNotesOff == VLSYNTH_ALL_NOTES_OFF);
        module_.apply(synth_, message);
    }

    void FollowGain()
    {
        if (!gainFactor_)
            return;
        const float factor = std::clamp(gainFactor_(), 0.0f, 1.0f);
        if (factor == appliedFactor_)
            return;
        appliedFactor_ = factor;
        module_.setGain(synth_, static_cast<float>(gain_ * factor));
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

    // The frame of the oldest report not delivered yet; none is the end of time.
    int64_t NextReportFrame() const
    {
        return reportCount_ > 0 ? reports_[reportFirst_].frame : std::numeric_limits<int64_t>::max();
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

    // A device gone wrong: keep time without it rather than stall the
    // stream. The replacement counts on from the blocks played, as the
    // pending reports' frames do. An owner that wants no replacement (a file
    // that cannot hold the play) gets none: the engine goes quiet until closed.
    bool TakeOverFromFailedSink(const int16_t* block)
    {
        const int64_t before = rendered_.load(std::memory_order_relaxed);
        if (openFallbackSink_) {
            std::unique_ptr<PcmSink> next = openFallbackSink_(before);
            if (!next) {
                sinkFailed_ = true;
                DropReports();
                return false;
            }
            sink_ = std::move(next);
        } else {
            sink_ = MakeNullPcmSink(kNullSinkBufferFrames, MonotonicNanoseconds, SleepUntilNanoseconds, before);
        }
        sink_->Write(block, kBlockFrames);
        return true;
    }

    bool Idle()
    {
        if (sinkFailed_)
            return true;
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
            if (running_ && !sinkFailed_)
                PlayDueEvents();
            if (Idle()) {
                if (QuitRequested())
                    break;
                WaitWhile([this] { return Idle() && RunRequestedNow() == running_; });
                continue;
            }
            if (QuitRequested() && (paced_ || tailLeft_ <= 0))
                break;
            // A device sleeps a period at a time; a report due meanwhile
            // wakes the engine at its frame, so notes light on time.
            if (paced_ && !sink_->WaitForRoom(kBlockFrames, NextReportFrame())) {
                DeliverHeard();
                continue;
            }
            FollowGain();
            module_.render(synth_, kBlockFrames, block);
            if (!sink_->Write(block, kBlockFrames) && !TakeOverFromFailedSink(block))
                continue;
            rendered_.fetch_add(kBlockFrames, std::memory_order_release);
            if (running_)
                schedule_.Advance(kBlockFrames);
            if (!paced_)
                tailLeft_ -= kBlockFrames;
            DeliverHeard();
        }
    }

    const SynthModule& module_;
    VlSynth* synth_;
    std::unique_ptr<PcmSink> sink_;
    bool paced_;
    int tailFrames_;
    double gain_;
    std::function<float()> gainFactor_;
    std::function<std::unique_ptr<PcmSink>(int64_t)> openFallbackSink_;
    // Engine thread only.
    float appliedFactor_ = 1.0f;
    bool running_ = false;
    bool sinkFailed_ = false;   // nothing sounds any more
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
    const SynthModule* module = LoadSynthModule(options.moduleFolder);
    if (!module)
        return kMidiNoDriver;
    const std::string& soundFont = options.soundFont.empty() ? std::string(kGeneralMidiSoundFont) : options.soundFont;
    VlSynthSettings settings{static_cast<double>(kPcmSampleRate), options.gain, options.reverb ? 1 : 0,
                             options.chorus ? 1 : 0, soundFont.c_str()};
    VlSynth* synth = nullptr;
    switch (module->open(&settings, &synth)) {
    case VLSYNTH_OK: break;
    case VLSYNTH_NO_SOUNDFONT: return kMidiNotEnabled;
    default: return kMidiNoMemory;
    }
    std::unique_ptr<PcmSink> sink = options.openSink ? options.openSink() : OpenDefaultPcmSink();
    if (!sink) {
        module->close(synth);
        return kMidiAllocated;
    }
    *port = std::make_unique<BuiltinSynthPort>(client, *module, synth, std::move(sink), options);
    return kMidiNoError;
}

std::string SynthModuleLoadFailure()
{
    std::lock_guard<std::mutex> lock(ModuleMutex());
    return LastLoadFailure();
}

} // namespace platform
