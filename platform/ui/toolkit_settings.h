// The toolkit's settings that both window programs (the player and the
// viewer's container) start with, set before the toolkit starts.
#pragma once

namespace platform {

//! Call before wxEntry; a setting the user already made in the environment
//! is kept.
void ApplyToolkitSettings();

} // namespace platform
