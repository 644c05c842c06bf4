// The bits the dealer's report carries about the control: flags of how it
// runs and events of what happened to its document.
#pragma once

#include <cstdint>

namespace viewer {

// Report flags.
inline constexpr uint32_t kFlagLocalFile = 1;
inline constexpr uint32_t kFlagNotFullScreen = 2;
inline constexpr uint32_t kFlagNotFirstInstance = 4;

// Report event bits.
inline constexpr uint32_t kEventDeclinedSave = 0x001;
inline constexpr uint32_t kEventDownloadEnded = 0x002;
inline constexpr uint32_t kEventSaveError = 0x080;
inline constexpr uint32_t kEventBadResult = 0x200;

} // namespace viewer
