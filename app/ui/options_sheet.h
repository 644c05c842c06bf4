// The "Options" sheet: a tree of the Startup, Display, Navigation and MIDI
// Generation pages. The frame runs it modally and, after OK, stores what
// changed (app/options_model).
#pragma once

#include "app/options/options_model.h"
#include "playback/midi_generation_config.h"

#include <wx/panel.h>
#include <wx/propdlg.h>

#include <filesystem>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSlider;
class wxSpinCtrl;

namespace playback {
class PropPageMIDI;
} // namespace playback

namespace app {

// The MIDI generation settings page; it edits the settings' edited values.
class MidiGenerationPage : public wxPanel {
public:
    MidiGenerationPage(wxWindow* parent, playback::PropPageMIDI& settings);

    // Controls from the edited values, and back.
    void LoadControls();
    void SaveControls();

    wxCheckBox* Check(int id) const;
    wxSlider* Slider(int id) const;
    wxChoice* Choice(int id) const;
    wxSpinCtrl* Loudness() const { return loudness_; }

private:
    playback::PropPageMIDI& settings_;
    wxSpinCtrl* loudness_ = nullptr;
};

// "Configure MIDI generation strategies": the MIDI page on its own, modal.
class MidiGenerationPageDialog : public playback::MidiGenerationDialog {
public:
    explicit MidiGenerationPageDialog(wxWindow* parent) : parent_(parent) {}
    bool RunModal(playback::PropPageMIDI& settings) override;

private:
    wxWindow* parent_;
};

class OptionsSheet : public wxPropertySheetDialog {
public:
    OptionsSheet(wxWindow* parent, const AppOptions& options, playback::PropPageMIDI& midi,
                 const std::filesystem::path& program, bool antiAliasedUsable);

    // OK: what the pages edited, stored where it belongs.
    void Store(AppOptions& options, OptionsSheetEffects& effects);

    // The pages' values as the controls show them.
    OptionPageValues Values() const;
    const DefaultVerb& Verb() const { return verb_; }

    wxCheckBox* Check(int id) const;
    wxRadioButton* Radio(int id) const;
    MidiGenerationPage* MidiPage() const { return midiPage_; }
    // What the colour buttons chose.
    void SetNoteColor(uint32_t inverse) { values_.foreColorOption = static_cast<int>(InvertColor(inverse)); }
    void SetBackColor(uint32_t color) { values_.backColorOption = static_cast<int>(color); }

private:
    wxWindow* BuildStartup(wxWindow* book);
    wxWindow* BuildDisplay(wxWindow* book, bool antiAliasedUsable);
    wxWindow* BuildNavigation(wxWindow* book);
    void ChooseColor(bool note);

    OptionPageValues values_;
    DefaultVerb verb_;
    std::filesystem::path program_;
    playback::PropPageMIDI& midi_;
    MidiGenerationPage* midiPage_ = nullptr;
};

} // namespace app
