// The command-line MIDI export ("m FILE" and "mt FILE OUT"): the document
// opened without a window, the pages given (or the whole piece) written as a
// Standard MIDI File, exit code 0 on success and 1 on failure.
#pragma once

#include "app/command_line.h"

#include <filesystem>
#include <ostream>

namespace app {

// Where "m" (`given` empty: next to the score) or "mt" writes: ".mtd" in any
// case becomes ".mid"; a score path without it gets ".mid" appended.
std::filesystem::path MidiExportOutput(const std::filesystem::path& score, const std::filesystem::path& given);

// The first and last page index (0-based) a command-line range exports, or
// false for the whole piece.
bool ExportPageRange(int firstPage, int lastPage, int pageCount, int* first, int* last);

// Runs the export; messages go to `errors` unless the line says "quiet".
int RunCommandLineMidiExport(const PellumCommandLineInfo& commandLine, std::ostream& errors);

} // namespace app
