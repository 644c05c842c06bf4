// The Sheet Music Manager window: the library's and the account's four
// grids in tabs, modeless and resizable beside the main window, which makes
// it on demand and hands it what it needs of the desktop program.
#pragma once

#include "library/music_manager_model.h"

#include <wx/frame.h>

#include <filesystem>
#include <functional>

class AccountPrompts;
class PiecePrinter;

// What the main window lends the manager.
struct MusicManagerLinks {
    // Opens a score in the main window (double-click, Open, a synced piece).
    std::function<void(const std::filesystem::path&)> openScore;
    // Questions, the sign-in dialog, the HTML reply and the folder chooser;
    // null: the manager keeps its own window prompts.
    AccountPrompts* prompts = nullptr;
    // Prints a delivered piece from the Print tab; null: printing is off.
    PiecePrinter* printer = nullptr;
};

class CMusicFileDlg : public wxFrame {
public:
    CMusicFileDlg(wxWindow* mainWindow, MusicManagerLinks links);
    ~CMusicFileDlg() override;

    MusicManagerModel& Model();

    // The first sign-in of a start; true when the user signed in.
    bool Login();
    // Signs in with the saved values and lists the account's music.
    void ConnectAndList();
    // Asks the delivery service in the background whether new music waits.
    void StartAvailabilityCheck();
};
