// Save as MIDI and the command-line MIDI export: the current score context
// of the document written as a Standard MIDI File.
#pragma once

#include <filesystem>
#include <string>

namespace playback {
class PropPageMIDI;
} // namespace playback

namespace app {

class CPellumDoc;

// The output of an export next to the score: its extension ".mtd" (any case)
// replaced by ".mid", or ".mid" appended when it has another.
std::filesystem::path MidiPathForScore(const std::filesystem::path& score);

enum class MidiExportResult {
    kOk,
    kNoScore,      // the document holds no score model or no current context
    kSameAsScore,  // the output would replace the score file itself
    kCannotCreate, // the file could not be made
    kWriteFailed,  // the build failed; no file is left behind
};

// Writes the document's current context to `output`. `message` receives the
// text to show for a failure.
MidiExportResult ExportMidi(const CPellumDoc& document, const std::filesystem::path& output,
                            const playback::PropPageMIDI& settings, std::string* message);

} // namespace app
