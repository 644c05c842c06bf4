// The audio-file Open dialog: the desktop's file dialog listing the types the
// codec plug-ins play, with shortcut buttons to the program's, the user's own
// and the sample sheet-music folders.
#pragma once

#include "playback/cdaf_player.h"

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>

#include <functional>
#include <string>

class wxWindow;

namespace playback_ui {

class AudioFileDialog : public wxFileDialogCustomizeHook {
public:
    AudioFileDialog(wxWindow* owner, AudioFileRequest request);

    // True with the chosen file's full path in `path`.
    bool DoModal(std::string& path);

    // Runs once the dialog is up, inside its modal loop (tests answer it).
    void SetShownHandler(std::function<void(wxFileDialog&, AudioFileDialog&)> handler)
    {
        shown_ = std::move(handler);
    }
    // A shortcut button while the dialog runs (null for another id).
    wxFileDialogButton* Button(int id) const;
    // Whether the button was made enabled (the toolkit's control cannot say).
    bool ButtonEnabled(int id) const { return Button(id) && request_.folders.ButtonEnabled(id); }
    // The button as the user would press it: the dialog moves to its folder
    // and keeps the file name typed so far.
    void PressButton(int id);
    const AudioFileRequest& Request() const { return request_; }

    // wxFileDialogCustomizeHook
    void AddCustomControls(wxFileDialogCustomize& customizer) override;

private:
    wxWindow* owner_;
    AudioFileRequest request_;
    wxFileDialog* dialog_ = nullptr;
    wxFileDialogButton* programButton_ = nullptr;
    wxFileDialogButton* ownButton_ = nullptr;
    wxFileDialogButton* sampleButton_ = nullptr;
    std::function<void(wxFileDialog&, AudioFileDialog&)> shown_;
};

// The codec host's chooser on a display: the dialog above over `owner`
// (the application's top window when null).
class WxAudioFileChooser : public AudioFileChooser {
public:
    explicit WxAudioFileChooser(wxWindow* owner) : owner_(owner) {}
    bool Choose(const AudioFileRequest& request, std::string& path) override;

private:
    wxWindow* owner_;
};

} // namespace playback_ui
