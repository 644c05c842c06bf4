// What the desktop program knows of the viewer control: its class, its module
// and container program, and the container's words for registering it. The
// control's own headers take these names from here, so the program needs none
// of the control's code to set it up or take it away.
#pragma once

#include "platform/com/com.h"

namespace common::viewer_identity {

// The control's class.
inline constexpr platform::com::Guid kClsidQuillpad{0x1239CC52, 0x59EF, 0x4DFA,
                                                    {0x8C, 0x61, 0x90, 0xFF, 0xA8, 0x46, 0xDF, 0x7E}};
// The module's file, beside its container program.
inline constexpr const char* kModuleFile = "libQuillpad64.so";
// The container program, and its words for registering the module beside it and removing that.
inline constexpr const char* kHostProgramName = "quillpad-host";
inline constexpr const char* kRegisterArgument = "--register";
inline constexpr const char* kUnregisterArgument = "--unregister";
// The control's name as the desktop shows it.
inline constexpr const char* kQuillpadDescription = "Velmora Viewer";

} // namespace common::viewer_identity
