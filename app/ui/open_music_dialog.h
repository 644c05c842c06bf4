// The Open dialog for sheet music: the desktop's file dialog listing score
// files, with buttons that jump to the program's, the user's own and the
// sample sheet-music folders, and check boxes that make the shown folder the
// new own or sample folder.
#pragma once

#include "app/open_music_model.h"

#include <filesystem>
#include <functional>

class wxButton;
class wxCheckBox;
class wxFileDialog;
class wxWindow;

namespace app {

class OpenMusicDialog {
public:
    OpenMusicDialog(wxWindow* owner, std::filesystem::path programFolder);

    // True when a file was chosen, its full path in `path`; `path` also
    // names the file the start folder is chosen from.
    bool DoModal(std::filesystem::path& path);

    OpenMusicModel& Model() { return model_; }
    // Runs once the dialog is up, inside its modal loop (tests answer it).
    void SetShownHandler(std::function<void(wxFileDialog&, OpenMusicDialog&)> handler)
    {
        shown_ = std::move(handler);
    }
    // The dialog's own controls, while it runs.
    wxButton* Button(int id) const;
    wxCheckBox* CheckBox(int id) const;
    // The panel below the file list that holds them, while the dialog runs.
    wxWindow* Panel() const { return panel_; }
    // A button or check box as the user would press it.
    void PressButton(int id);
    void ClickCheckBox(int id, bool marked);
    // The folder on screen.
    std::filesystem::path ShownFolder() const;
    // The dialog moved to another folder.
    void FolderChanged();

private:
    // Two rows: the shortcut buttons, and the default-folder check boxes.
    wxWindow* BuildPanel(wxWindow* parent);
    void ShowChecks();

    wxWindow* owner_;
    OpenMusicModel model_;
    wxFileDialog* dialog_ = nullptr;
    std::filesystem::path shownFolder_;
    wxWindow* panel_ = nullptr;
    wxButton* programButton_ = nullptr;
    wxButton* ownButton_ = nullptr;
    wxButton* sampleButton_ = nullptr;
    wxCheckBox* ownCheck_ = nullptr;
    wxCheckBox* sampleCheck_ = nullptr;
    std::function<void(wxFileDialog&, OpenMusicDialog&)> shown_;
};

} // namespace app
