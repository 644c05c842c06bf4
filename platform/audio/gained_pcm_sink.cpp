// The gain in front of a sink.
#include "platform/audio/gained_pcm_sink.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

void ApplyPcmGain(int16_t* samples, std::size_t count, float factor)
{
    // The comparison is negated so that a NaN factor, like any factor of 1 or more, leaves the
    // samples unchanged.
    if (!(factor < 1.0f))
        return;
    // Zero, negative or other non-positive factors write silence.
    if (!(factor > 0.0f)) {
        std::fill(samples, samples + count, int16_t{0});
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lround(samples[i] * factor));
}

namespace {

class GainedPcmSink final : public PcmSink {
public:
    GainedPcmSink(PcmSink* target, std::function<float()> factor) : target_(target), factor_(std::move(factor)) {}

    bool Write(const int16_t* samples, int frames) override
    {
        const float factor = factor_ ? factor_() : 1.0f;
        bool written = false;
        // At full gain, or for an empty block, the caller's samples go straight to the target with
        // no copy.
        if (factor >= 1.0f || frames <= 0) {
            written = target_->Write(samples, frames);
        } else {
            // The caller's buffer is const, so the block is copied into `scaled_` and scaled
            // there. The copy holds frames times kPcmChannels samples, and `scaled_` keeps its
            // capacity from one write to the next.
            scaled_.assign(samples, samples + std::size_t(frames) * kPcmChannels);
            ApplyPcmGain(scaled_.data(), scaled_.size(), factor);
            written = target_->Write(scaled_.data(), frames);
        }
        // Only frames the target accepted are counted.
        if (written)
            written_ += frames;
        return written;
    }
    int64_t Delay() override { return target_->Delay(); }
    void Drain() override { target_->Drain(); }
    void Drop() override { target_->Drop(); }
    bool IsPaced() const override { return target_->IsPaced(); }

private:
    PcmSink* target_;
    std::function<float()> factor_;
    std::vector<int16_t> scaled_;
};

} // namespace

std::unique_ptr<PcmSink> MakeGainedPcmSink(PcmSink* target, std::function<float()> factor)
{
    return std::make_unique<GainedPcmSink>(target, std::move(factor));
}

} // namespace platform
