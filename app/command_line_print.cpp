// Printing from the command line.
#include "app/command_line_print.h"

#include "app/options/app_options.h"
#include "app/command_line_export.h"
#include "app/printing/pdf_print_surface.h"
#include "app/view_print_job.h"
#include "fonts/program_fonts.h"
#include "platform/environment.h"
#include "platform/resources.h"
#include "score/fonts/fontfiles.h"

#include <sstream>

using score::FontInstaller;

namespace app {

bool PrintsToPdfFile(const CommandLinePrintRequest& request)
{
    // Decided by the printer name alone, before any printer is asked.
    return IsPdfPrinterName(request.printerName);
}

int RunCommandLinePrint(const CommandLinePrintRequest& request, std::ostream& errors,
                        const DesktopPrinterJob& desktopPrinter)
{
    // Constructed first, so prompts raised while the fonts install and the document loads go to
    // `errors`.
    CommandLineHost host(request.quiet, errors);
    if (request.fileName.empty()) {
        host.Report("no score file to print");
        return 1;
    }
    FontInstaller fonts;
    fonts.Install(fonts::ProgramFontResource, platform::Environment::Current().ProgramDataDir(), true);

    CPellumDoc document(host);
    // A file that opens but has no pages is a failure too; a message is added only when loading
    // reported none.
    if (!document.OnOpenDocument(request.fileName) || !document.HasPages()) {
        if (!host.Failed())
            host.Report(request.fileName + " holds no page to print");
        return 1;
    }
    int first = 0, last = 0;
    ViewPrintRange(request.firstPage, request.lastPage, document.PageCount(), &first, &last);
    // The saved options shape the job, including whether it is made in enhanced mode.
    AppOptions options;
    options.Load();
    const PrintJob job =
        MakeViewPrintJob(document.File(), document.Title(), first, last, options, options.IsEnhancedMode());

    // The PDF path is taken before desktopPrinter is checked, so PDF output works even without a
    // printer callback.
    if (PrintsToPdfFile(request)) {
        std::string error;
        if (PrintJobToPdfFile(document.File(), job, request.printerName, &error) != kPrintDone) {
            host.Report(error);
            return 1;
        }
        return 0;
    }
    if (!desktopPrinter) {
        host.Report("no printer can be used here");
        return 1;
    }
    // The printer's messages are gathered and then passed through Report, so quiet still silences
    // them.
    std::ostringstream messages;
    const int result = desktopPrinter(document.File(), job, request.printerName, messages);
    if (result != kPrintDone) {
        const std::string text = messages.str();
        host.Report(text.empty() ? "printing failed" : text);
        return 1;
    }
    return 0;
}

} // namespace app
