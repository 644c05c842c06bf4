// A PCM sink that scales every block by a gain read as the block passes, in
// front of a sink it does not own: each sound line (CD, audio file) plays
// through one, so the volume window's sliders act on what is already playing.
#pragma once

#include "platform/audio/pcm_sink.h"

#include <functional>
#include <memory>

namespace platform {

// `factor` (0 to 1, read once per write from the writer's thread) scales the
// samples; at 1 they pass unchanged, at 0 silence is written in their place.
std::unique_ptr<PcmSink> MakeGainedPcmSink(PcmSink* target, std::function<float()> factor);

// Scales `count` samples in place.
void ApplyPcmGain(int16_t* samples, std::size_t count, float factor);

} // namespace platform
