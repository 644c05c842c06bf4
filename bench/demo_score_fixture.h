// The one-page demo score, read once per benchmark program, with the
// program fonts installed in a private environment.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/program_fonts.h"
#include "score/fonts/fontfiles.h"
#include "score/document/mtdfile.h"
#include "support/temp_environment.h"
#include "tools/writer/demo_page.h"

namespace bench_support {

struct DemoScore {
    testing_support::TempEnvironment environment;
    score::FontInstaller fonts;
    std::vector<uint8_t> bytes;
    score::MtdFile file;

    DemoScore()
    {
        fonts.Install(fonts::ProgramFontResource, environment.Root(), true);
        bytes = mtdwriter::WriteScoreFile(mtdwriter::MakeDemoScore(1, true));
        score::MemorySource source{bytes.data(), bytes.size()};
        file.Read(score::ReadFromMemorySource, &source);
    }
};

// Leaked on purpose: the fonts and files must outlive every benchmark.
inline DemoScore& SharedDemoScore()
{
    static DemoScore* score = new DemoScore;
    return *score;
}

} // namespace bench_support
