// Brevilon: the desktop sheet-music player. The command-line MIDI export and
// printing to a PDF file run without a display; everything else starts the
// window program.
#include "app/desktop/command_line.h"
#include "app/command_line_export.h"
#include "app/command_line_print.h"
#include "app/first_paint/first_paint_report.h"
#include "app/desktop/startup_mode.h"
#include "app/printing/ui/desktop_printing.h"
#include "app/ui/pellum_app.h"
#include "platform/ui/toolkit_settings.h"

#include <wx/app.h>

#include <iostream>

wxIMPLEMENT_APP_NO_MAIN(app::CPellumApp);

namespace {

// A toolkit assertion is a bug of ours: say so on stderr instead of showing a
// dialog that waits for someone to dismiss it.
void ReportToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    std::cerr << "Brevilon: toolkit check failed: " << cond.utf8_string() << " in " << func.utf8_string() << " ("
              << file.utf8_string() << ':' << line << ") " << msg.utf8_string() << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    app::TakeFirstPaintReport();
    const app::StartupRequest request = app::ParseStartupRequest(argc, argv);
    app::PellumCommandLineInfo commandLine(request.install);
    app::ParseCommandLine(argc, argv, &commandLine);
    if (commandLine.midiExport)
        return app::RunCommandLineMidiExport(commandLine, std::cerr);
    app::CommandLinePrintRequest print;
    if (app::GetPrintRequest(commandLine, &print))
        return app::RunCommandLinePrint(print, std::cerr, app::PrintOnDesktopPrinter);
    wxSetAssertHandler(ReportToolkitAssert);
    platform::ApplyToolkitSettings();
    return wxEntry(argc, argv);
}
