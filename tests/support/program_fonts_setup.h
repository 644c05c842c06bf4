// The program's fonts made usable in a test process, as the program does at
// start-up.
#pragma once

#include "fonts/program_fonts.h"
#include "platform/environment.h"
#include "score/fonts/fontfiles.h"

namespace testing_support {

inline void InstallProgramFonts()
{
    // Kept for the whole process: it owns the font files it wrote.
    static score::FontInstaller fonts;
    fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDir(), true);
}

} // namespace testing_support
