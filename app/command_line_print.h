// The command-line printing ("p FILE" prints on the default printer without
// a dialog, "pt FILE PRINTER" on the printer named; a PRINTER that is a path
// ending in ".pdf" is a PDF file, printed without any display): the document
// opened without a window and printed with the page range given, exit code
// 0 on success and 1 on failure. Runs before any window exists.
#pragma once

#include "app/desktop/command_line.h"
#include "app/printing/print_engine.h"

#include <functional>
#include <ostream>
#include <string>

namespace app {

// The request prints to a PDF file.
bool PrintsToPdfFile(const CommandLinePrintRequest& request);

// Prints a job on a desktop printer (empty name: the default one) and
// returns the job's result code (kPrintDone on success); messages for the
// user go to the stream.
using DesktopPrinterJob =
    std::function<int(const score::MtdFile& document, const PrintJob& job, const std::string& printer, std::ostream& errors)>;

// Prints the request's pages; a printer that is not a PDF file goes to
// `desktopPrinter` (none: such a printer cannot be used). Messages go to
// `errors` unless the request is quiet.
int RunCommandLinePrint(const CommandLinePrintRequest& request, std::ostream& errors,
                        const DesktopPrinterJob& desktopPrinter = {});

} // namespace app
