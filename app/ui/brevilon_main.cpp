// Brevilon: the desktop sheet-music player. The command-line MIDI export
// runs without a display; everything else starts the window program.
#include "app/command_line.h"
#include "app/command_line_export.h"
#include "app/ui/pellum_app.h"

#include <wx/app.h>

#include <iostream>

wxIMPLEMENT_APP_NO_MAIN(app::CPellumApp);

int main(int argc, char** argv)
{
    app::PellumCommandLineInfo commandLine;
    app::ParseCommandLine(argc, argv, &commandLine);
    if (commandLine.midiExport)
        return app::RunCommandLineMidiExport(commandLine, std::cerr);
    return wxEntry(argc, argv);
}
