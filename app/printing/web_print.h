// WebPrint: prints a score file that is not open in the view (a piece the
// library prints) with the program's own print dialog and options: the
// file read with its load checks, the dialog, then the job with copies made
// by the program. One job runs at a time.
#pragma once

#include "app/printing/pdf_print_surface.h"
#include "app/printing/print_settings.h"
#include "score/document/mtdfile.h"

#include <filesystem>
#include <string>

namespace app {

// What the print dialog answered.
struct PrintDialogOutcome {
    enum Kind { kOk, kCancelled, kFailed };
    Kind kind = kCancelled;
    unsigned extendedError = 0; // with kFailed
    bool hasPrinter = false;    // a printer came back with OK
    int fromPage = 1, toPage = 0, copies = 1;
    int driverCopies = 1;       // copies the printer's own settings asked for
};

// Extended error of a dialog that could not start at all.
inline constexpr unsigned kDialogGeneralError = 0xFFFF;

// The windows and printers a WebPrint works with.
class WebPrintHost {
public:
    virtual ~WebPrintHost() = default;
    // Shows the print dialog over `settings`, which it updates with the
    // options, placements and printer chosen.
    virtual PrintDialogOutcome RunPrintDialog(PrintSettings& settings) = 0;
    // Prints `job` on the printer the dialog chose; the job's result code.
    virtual int PrintOnPrinter(const score::MtdFile& document, const PrintJob& job, const PrintSettings& settings) = 0;
};

class WebPrint {
public:
    explicit WebPrint(WebPrintHost& host, playback::OptionsProfile profile = {});
    ~WebPrint();
    WebPrint(const WebPrint&) = delete;
    WebPrint& operator=(const WebPrint&) = delete;

    // Reads a score for printing; false for a file that is not a whole
    // score container or holds no page.
    bool Load(const std::filesystem::path& path);
    // Runs the dialog and the job: a kPrint result code.
    int Print();

    bool IsLoaded() const { return loaded_; }
    PrintSettings& Settings() { return settings_; }
    const score::MtdFile& Score() const { return score_; }

    // The load checks: at least 256 bytes, a RIFF or RIFX container whose
    // size fits the file, and a score that reads without a fault.
    static bool LoadScoreFile(score::MtdFile& score, const std::filesystem::path& path);

private:
    WebPrintHost& host_;
    playback::OptionsProfile profile_;
    score::MtdFile score_;
    PrintSettings settings_;
    bool loaded_ = false;
};

} // namespace app
