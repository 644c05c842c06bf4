// A long score for the benchmarks: four staves, a system of two measures a
// page (a file holds at most 255 systems; 200 pages take 400 measures).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

namespace bench_support {

// The score file's bytes; empty, with the reason on stderr, when the
// description is refused.
inline std::vector<uint8_t> LongScoreBytes(int pages)
{
    std::string text = "title Long Piece\ncomposer A. Composer\nkey 2\ntime 4/4\ntempo 100\nperline 2\n"
                       "part Voice | program 52 | clef treble\npart Right | program 0 | clef treble\n"
                       "part Left | program 32 | clef bass\npart Bass | program 33 | clef bass\n";
    const char* notes[] = {"c5/8 d5/8 e5/8 f5/8 g5/4 a5/4", "<g4 b4 d5>/2 <a4 c5 e5>/2", "e5/4 c5/4 d5/4 b4/4", "c5/1"};
    for (int i = 0; i < pages * 2; ++i) {
        text += "measure\nVoice: ";
        text += notes[(i + 2) % 4];
        text += "\nRight: ";
        text += notes[i % 4];
        text += "\nLeft: c3/4 g2/4 e3/4 g2/4\nBass: c2/2 g2/2\n";
    }
    scoregen::ScoreDescription description;
    std::string error;
    if (!scoregen::ParseScoreDescription(text, &description, &error)) {
        std::fprintf(stderr, "long score: %s\n", error.c_str());
        return {};
    }
    return mtdwriter::WriteScoreFile(scoregen::MakeScore(description));
}

} // namespace bench_support
