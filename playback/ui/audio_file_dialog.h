// The audio-file Open dialog: the desktop's file dialog listing the types the
// codec plug-ins play, with shortcut buttons to the program's, the user's own
// and the sample sheet-music folders.
#pragma once

#include "playback/cdaf_player.h"

#include <functional>
#include <string>

class wxButton;
class wxFileDialog;
class wxWindow;

namespace playback_ui {

class AudioFileDialog {
public:
    AudioFileDialog(wxWindow* owner, playback::AudioFileRequest request);

    // True with the chosen file's full path in `path`.
    bool DoModal(std::string& path);

    // Runs once the dialog is up, inside its modal loop (tests answer it).
    void SetShownHandler(std::function<void(wxFileDialog&, AudioFileDialog&)> handler)
    {
        shown_ = std::move(handler);
    }
    // A shortcut button while the dialog runs (null for another id).
    wxButton* Button(int id) const;
    // The panel below the file list that holds them, while the dialog runs.
    wxWindow* Panel() const { return panel_; }
    // Whether the button was made enabled (the toolkit's control cannot say).
    bool ButtonEnabled(int id) const { return Button(id) && request_.folders.ButtonEnabled(id); }
    // The button as the user would press it: the dialog moves to its folder
    // and keeps the file name typed so far.
    void PressButton(int id);
    const playback::AudioFileRequest& Request() const { return request_; }

private:
    // One row of shortcut buttons: choosing an audio file sets no default folder.
    wxWindow* BuildPanel(wxWindow* parent);

    wxWindow* owner_;
    playback::AudioFileRequest request_;
    wxFileDialog* dialog_ = nullptr;
    wxWindow* panel_ = nullptr;
    wxButton* programButton_ = nullptr;
    wxButton* ownButton_ = nullptr;
    wxButton* sampleButton_ = nullptr;
    std::function<void(wxFileDialog&, AudioFileDialog&)> shown_;
};

// The codec host's chooser on a display: the dialog above over `owner`
// (the application's top window when null).
class WxAudioFileChooser : public playback::AudioFileChooser {
public:
    explicit WxAudioFileChooser(wxWindow* owner) : owner_(owner) {}
    bool Choose(const playback::AudioFileRequest& request, std::string& path) override;

private:
    wxWindow* owner_;
};

} // namespace playback_ui
