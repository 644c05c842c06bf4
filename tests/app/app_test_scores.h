// Score files for the frame's tests, made by our own writer from a compact
// description: a title, one or two parts and as many measures as asked.
#pragma once

#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace app_test {

// Writes a score of `measures` measures of quarter notes (two parts) to `path`.
inline std::filesystem::path WriteScore(const std::filesystem::path& path, int measures,
                                        const std::string& title = "Test Piece")
{
    std::string text = "title " + title +
                       "\ncomposer A. Composer\nkey 0\ntime 4/4\ntempo 100\nperline 4\n"
                       "part Right | program 0 | clef treble\npart Left | program 32 | clef bass\n"
                       "section Opening 1 2\n";
    const char* notes[] = {"c5/4 d5/4 e5/4 f5/4", "g4/4 a4/4 b4/4 c5/4", "e5/2 c5/2", "d5/1"};
    for (int i = 0; i < measures; ++i) {
        text += "measure\nRight: ";
        text += notes[i % 4];
        text += "\nLeft: c3/2 g2/2\n";
    }
    scoregen::ScoreDescription description;
    std::string error;
    EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    EXPECT_TRUE(mtdwriter::WriteFileBytes(path.string(), mtdwriter::WriteScoreFile(scoregen::MakeScore(description))));
    return path;
}

} // namespace app_test
