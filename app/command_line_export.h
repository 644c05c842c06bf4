// The command-line MIDI export ("m FILE" and "mt FILE OUT"): the document
// opened without a window, the pages given (or the whole piece) written as a
// Standard MIDI File, exit code 0 on success and 1 on failure.
#pragma once

#include "app/desktop/command_line.h"
#include "app/pellum_doc.h"
#include "common/prompt.h"

#include <filesystem>
#include <ostream>

namespace app {

// The document host and prompt of a run without a window (MIDI export,
// printing to a file): failures are printed, and while it lives it is the
// current prompt.
class CommandLineHost : public DocumentHost, public common::Prompt {
public:
    CommandLineHost(bool quiet, std::ostream& errors);
    ~CommandLineHost() override;
    CommandLineHost(const CommandLineHost&) = delete;
    CommandLineHost& operator=(const CommandLineHost&) = delete;

    bool IsQuiet() const override { return quiet_; }
    void SetQuietFailure() override { failed_ = true; }
    bool IsMainWindowHidden() const override { return true; }
    void StopActivePlayer() override {}
    void ClearBackWindow() override {}
    void AddToRecentFiles(const std::filesystem::path&) override {}

    int MessageBox(std::string_view text, std::string_view caption, unsigned style, wxWindow* owner) override;

    bool Failed() const { return failed_; }
    void Report(const std::string& text);

private:
    bool quiet_;
    std::ostream& errors_;
    bool failed_ = false;
    common::Prompt* previous_ = nullptr;
};

// Where "m" (`given` empty: next to the score) or "mt" writes: ".mtd" in any
// case becomes ".mid"; a score path without it gets ".mid" appended.
std::filesystem::path MidiExportOutput(const std::filesystem::path& score, const std::filesystem::path& given);

// The first and last page index (0-based) a command-line range exports, or
// false for the whole piece.
bool ExportPageRange(int firstPage, int lastPage, int pageCount, int* first, int* last);

// Runs the export; messages go to `errors` unless the line says "quiet".
int RunCommandLineMidiExport(const PellumCommandLineInfo& commandLine, std::ostream& errors);

} // namespace app
