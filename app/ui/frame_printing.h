// The main frame's printing: Print (the desktop's print dialog), the print
// without a dialog, Print Preview and Print Setup, all printing the open
// document with the printer and paper of the last job or set-up.
#pragma once

#include <memory>

class wxMenu;
class wxPrintData;
class wxUpdateUIEvent;
class wxWindow;

namespace app {

class AppOptions;
class CPellumDoc;
class DrawBackEndChoice;

class FramePrinting {
public:
    FramePrinting(wxWindow& owner, AppOptions& options, CPellumDoc& document, DrawBackEndChoice& backEnds);
    ~FramePrinting();

    // The print commands of the File menu, with a separator after them.
    void AppendCommands(wxMenu* file);
    // A print command and its update; false for another command.
    bool OnCommand(int id);
    bool OnUpdate(int id, wxUpdateUIEvent& event);

private:
    wxWindow& owner_;
    AppOptions& options_;
    CPellumDoc& document_;
    DrawBackEndChoice& backEnds_;
    std::unique_ptr<wxPrintData> printData_;
};

} // namespace app
