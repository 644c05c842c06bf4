// Writes the sample score that `scripts/run` reads when given no file.
#include <cstdio>

#include "tools/writer/container_writer.h"
#include "tools/writer/sample_pages.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_score OUTPUT\n");
        return 2;
    }
    mtdwriter::ScoreSpec spec;
    spec.fonts = mtdwriter::SampleFonts();
    // Texts are stored in Windows-1252, as real files carry them.
    spec.info = {
        {"INAM", "Sample \xC9tude"},
        {"IART", "A. Composer"},
        {"Iins", "for Piano"},
        {"ICOP", "\xA9 2026 Velmora sample"},
        {"ISRC", "Velmora Editions"},
    };
    for (int page = 0; page < 3; ++page)
        spec.pages.push_back({mtdwriter::MakeSamplePage(page, 5), true});
    if (!mtdwriter::WriteFileBytes(argv[1], mtdwriter::WriteScoreFile(spec))) {
        std::fprintf(stderr, "make_sample_score: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
