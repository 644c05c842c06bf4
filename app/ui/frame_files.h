// The main frame's File menu: Open, Save as MIDI (which the menu can lose
// and get back in its place) and the recent files, kept across runs.
#pragma once

#include "app/recent_files.h"

#include <wx/string.h>

#include <cstddef>
#include <filesystem>

class wxMenu;
class wxMenuItem;
class wxUpdateUIEvent;

namespace app {

class AppOptions;
class CMainFrame;
class CPellumDoc;

class FrameFiles {
public:
    FrameFiles(CMainFrame& frame, AppOptions& options, CPellumDoc& document)
        : frame_(frame), options_(options), document_(document)
    {
    }

    // The File menu the frame made; the recent files go in above its last item.
    void UseMenu(wxMenu* file);
    // Open, Save as MIDI and the recent files, and their update; false for
    // another command.
    bool OnCommand(int id);
    bool OnUpdate(int id, wxUpdateUIEvent& event);

    // Removes (hide) or restores File > "Save as &MIDI...".
    void ShowSaveAsMidi(bool hide);
    // A score opened: first in the recent files.
    void AddToRecentFiles(const std::filesystem::path& path);
    const RecentFiles& Recent() const { return recent_; }
    // The list from the profile, and back into it when the frame closes.
    void LoadRecentFiles();
    void SaveRecentFiles() const;

private:
    void OnOpen();
    void OnSaveAsMidi();
    void RebuildRecentFilesMenu();
    void OpenRecentFile(int index);

    CMainFrame& frame_;
    AppOptions& options_;
    CPellumDoc& document_;
    wxMenu* fileMenu_ = nullptr;
    RecentFiles recent_;
    wxMenuItem* recentSeparator_ = nullptr;
    // "Save as &MIDI..." while it is out of the File menu, and its place there.
    wxString savedMidiItemText_;
    size_t savedMidiItemPosition_ = 0;
};

} // namespace app
