// The options sheet's pages and controls.
#include "app/ui/options_sheet.h"

#include "app/desktop/registration.h"
#include "playback/midi_settings.h"
#include "platform/environment.h"

#include <wx/artprov.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/imaglist.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/treebook.h>
#include <wx/treectrl.h>

#include <array>

using playback::MidiGenerationSettings;
using playback::PropPageMIDI;
using playback::kMidiBalanceSlider;
using playback::kMidiBalanceVelocityCheck;
using playback::kMidiGraceSlider;
using playback::kMidiGuitarChordsList;
using playback::kMidiGuitarStrumSlider;
using playback::kMidiMonoLegatoCheck;
using playback::kMidiOverlapLegatoCheck;
using playback::kMidiPageTemplate;
using playback::kMidiRestoreDefaultsButton;
using playback::kMidiStrumLoudnessEdit;
using playback::kMidiTabPlaybackList;
using playback::kMidiVocalsDownCheck;

namespace app {

namespace {

// Control ids of the three option pages.
constexpr int kAutoOpenManagerCheck = 1601;
// Values, RadioValue and ReadChecks find these controls through FindWindow on the whole sheet,
// which searches every page. Each id therefore has to differ from every other control id in the
// sheet.
constexpr int kAutoStartCheck = 1602;
constexpr int kVerbOpenRadio = 1603;
constexpr int kVerbPlayRadio = 1604;
constexpr int kFitIntoWindowRadio = 1605;
constexpr int kFitWidthRadio = 1606;
constexpr int kFullSizeRadio = 1607;
constexpr int kRestoreLastRadio = 1608;
constexpr int kAutoLoginCheck = 1609;
constexpr int kNoteColorButton = 1651;
constexpr int kBackColorButton = 1652;
constexpr int kLiteBackCheck = 1080;
constexpr int kPageNoCheck = 1653;
constexpr int kIncludeClefCheck = 1654;
constexpr int kAutoStartFullCheck = 1655;
constexpr int kCenterPrintCheck = 1656;
constexpr int kExpandPlayCheck = 1657;
constexpr int kEnhancedCheck = 1658;
constexpr int kPgThruRadio = 1701;
constexpr int kPgWithinRadio = 1702;
constexpr int kPgAcrossRadio = 1703;
constexpr int kAutoBackStopCheck = 1704;
constexpr int kAutoStopBackCheck = 1705;
constexpr int kMinimizeOnBackCheck = 1706;

// The tree's minimum width is applied only on scaled displays; see the constructor.
constexpr int kTreeWidth = 160;
constexpr int kTreeImageSize = 16;

// One set of custom colours for every colour dialog while the program runs.
wxColourData& CustomColours()
{
    static wxColourData data;
    return data;
}

wxColour ToColour(uint32_t ref)
{
    // The low byte of `ref` is red, the next is green and the third is blue. For example,
    // 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return wxColour(ref & 0xFF, ref >> 8 & 0xFF, ref >> 16 & 0xFF);
}

uint32_t ToColorRef(const wxColour& colour)
{
    // The channels are packed back with MakeColorRef into the integer form that the option values
    // store.
    return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

// The member pointer lets one table both build the check boxes (AddChecks) and read them back into
// the same field (ReadChecks).
struct CheckOption {
    int id;
    const char* text;
    int OptionPageValues::*value;
};

// Table order is the order the boxes appear on the page.
constexpr CheckOption kStartupChecks[] = {
    {kAutoOpenManagerCheck, "Launch &Music Manager at Startup", &OptionPageValues::autoOpenManager},
    {kAutoStartCheck, "&Load Auto-Start File", &OptionPageValues::autoStartOption},
    {kAutoLoginCheck, "&Auto-connect to Velmora and\ncheck for updates to my music", &OptionPageValues::autoLogin},
};
constexpr CheckOption kDisplayChecks[] = {
    {kLiteBackCheck, "&Lite Background", &OptionPageValues::liteBackOption},
    {kPageNoCheck, "&Use Printed Page No.", &OptionPageValues::pageNoOption},
    {kExpandPlayCheck, "&Zoom in on Play", &OptionPageValues::expandPlayOption},
    {kIncludeClefCheck, "&Include Clef with Zoom", &OptionPageValues::includeClefOption},
    {kAutoStartFullCheck, "&Fullscreen from Viewer", &OptionPageValues::autoStartFull},
    {kEnhancedCheck, "Use &Enhanced Graphics", &OptionPageValues::enhancedMode},
    {kCenterPrintCheck, "&Center Print Jobs", &OptionPageValues::centerPrintJobs},
};
constexpr CheckOption kNavigationChecks[] = {
    {kAutoBackStopCheck, "&Stop Play goes Back To Web", &OptionPageValues::autoBackStop},
    {kAutoStopBackCheck, "&Back To Web stops Play", &OptionPageValues::autoStopBack},
    {kMinimizeOnBackCheck, "&Minimize on Back To Web", &OptionPageValues::minimizeOnBack},
};

struct RadioChoice {
    int id;
    const char* text;
    int value;
};

// `value` is what startupViewMode stores; a button is checked when its value equals the stored
// mode.
constexpr RadioChoice kViewModeRadios[] = {
    {kFullSizeRadio, "Full &Size", 0},
    {kFitIntoWindowRadio, "Fit &Into Window", 1},
    {kFitWidthRadio, "Fit &Width", 2},
    {kRestoreLastRadio, "&Restore Last Used", 3},
};
constexpr RadioChoice kVerbRadios[] = {
    {kVerbOpenRadio, "&Open", kDefaultVerbOpen},
    {kVerbPlayRadio, "&Play", kDefaultVerbPlay},
};
constexpr RadioChoice kPgKeyRadios[] = {
    {kPgThruRadio, "Pg &Thru", 0},
    {kPgWithinRadio, "Pg &Within", 1},
    {kPgAcrossRadio, "Pg &Across", 2},
};

// Only the first button gets wxRB_GROUP, which starts a new group, so separate groups on one page
// do not affect each other. The buttons are children of the static box, as wxStaticBoxSizer
// expects.
template <size_t N>
wxStaticBoxSizer* RadioGroup(wxWindow* page, const char* title, const RadioChoice (&radios)[N], int value)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, title);
    bool first = true;
    for (const RadioChoice& radio : radios) {
        auto* button = new wxRadioButton(group->GetStaticBox(), radio.id, radio.text, wxDefaultPosition,
                                         wxDefaultSize, first ? wxRB_GROUP : 0);
        // A stored value that matches no entry leaves every button unmarked by this call.
        button->SetValue(radio.value == value);
        group->Add(button, 0, wxALL, 3);
        first = false;
    }
    return group;
}

// Returns the value of the first checked button. `otherwise` is returned when none is found or
// none is checked, so the stored value survives.
template <size_t N>
int RadioValue(const wxWindow* sheet, const RadioChoice (&radios)[N], int otherwise)
{
    for (const RadioChoice& radio : radios) {
        auto* button = dynamic_cast<wxRadioButton*>(sheet->FindWindow(radio.id));
        if (button && button->GetValue())
            return radio.value;
    }
    return otherwise;
}

void AddChecks(wxWindow* page, wxSizer* sizer, const CheckOption* begin, const CheckOption* end,
               const OptionPageValues& values)
{
    for (const CheckOption* check = begin; check != end; ++check) {
        auto* box = new wxCheckBox(page, check->id, check->text);
        // Any nonzero stored value shows as checked.
        box->SetValue(values.*check->value != 0);
        sizer->Add(box, 0, wxALL, 4);
    }
}

// Each field is written back as 1 or 0. A box that cannot be found leaves its field unchanged.
void ReadChecks(const wxWindow* sheet, const CheckOption* begin, const CheckOption* end, OptionPageValues& values)
{
    for (const CheckOption* check = begin; check != end; ++check) {
        if (auto* box = dynamic_cast<wxCheckBox*>(sheet->FindWindow(check->id)))
            values.*check->value = box->GetValue() ? 1 : 0;
    }
}

} // namespace

// ---- MIDI generation page ---------------------------------------------------

namespace {

// Same scheme as CheckOption, pointing into the MIDI generation settings instead.
struct MidiCheck {
    int id;
    const char* text;
    int MidiGenerationSettings::*value;
};
constexpr MidiCheck kMidiChecks[] = {
    {kMidiMonoLegatoCheck, "&Mono if possible", &MidiGenerationSettings::monoLegato},
    {kMidiOverlapLegatoCheck, "&Overlap Notes", &MidiGenerationSettings::overlapLegato},
    {kMidiVocalsDownCheck, "Vocals &Down an Octave", &MidiGenerationSettings::vocalsDown},
    {kMidiBalanceVelocityCheck, "Balance with &Key Velocity", &MidiGenerationSettings::balanceVelocity},
};

struct MidiSlider {
    int id;
    const char* text;
    int maximum;
    int MidiGenerationSettings::*value;
};
// Each slider runs from 0 to `maximum`; its position is stored as is.
constexpr MidiSlider kMidiSliders[] = {
    {kMidiGuitarStrumSlider, "Guitar &Strum:", 10, &MidiGenerationSettings::guitarStrum},
    {kMidiGraceSlider, "&Grace Notes:", 8, &MidiGenerationSettings::grace},
    {kMidiBalanceSlider, "Auto &Balance Parts Volume:", 10, &MidiGenerationSettings::balance},
};

// An item's index is the stored value: guitarChords and tabPlayback hold the selection index.
constexpr const char* kGuitarChordsItems[] = {"Never", "If Guitar", "Always", "If Guitar or Leadsheet"};
constexpr const char* kTabPlaybackItems[] = {"Automatic", "from TAB", "from Notation"};

} // namespace

MidiGenerationPage::MidiGenerationPage(wxWindow* parent, PropPageMIDI& settings)
    : wxPanel(parent, kMidiPageTemplate), settings_(settings)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* legato = new wxStaticBoxSizer(wxVERTICAL, this, "Legato");
    // The first two table entries go inside the Legato box and entries 2 and 3 sit below it, so
    // the table order decides which box is which.
    for (int i = 0; i < 2; ++i)
        legato->Add(new wxCheckBox(legato->GetStaticBox(), kMidiChecks[i].id, kMidiChecks[i].text), 0, wxALL, 3);
    top->Add(legato, 0, wxEXPAND | wxALL, 4);
    for (int i = 2; i < 4; ++i)
        top->Add(new wxCheckBox(this, kMidiChecks[i].id, kMidiChecks[i].text), 0, wxALL, 4);

    // Two columns with a vertical gap of 4 and a horizontal gap of 8. Column 1 grows, so the
    // sliders stretch with the page.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1);
    for (const MidiSlider& slider : kMidiSliders) {
        grid->Add(new wxStaticText(this, wxID_ANY, slider.text), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxSlider(this, slider.id, 0, 0, slider.maximum, wxDefaultPosition, wxSize(160, -1),
                               wxSL_HORIZONTAL | wxSL_AUTOTICKS),
                  1, wxEXPAND);
    }
    grid->Add(new wxStaticText(this, wxID_ANY, "Guitar &Chords:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* chordsRow = new wxBoxSizer(wxHORIZONTAL);
    auto* chords = new wxChoice(this, kMidiGuitarChordsList);
    for (const char* item : kGuitarChordsItems)
        chords->Append(item);
    chordsRow->Add(chords, 0, wxALIGN_CENTER_VERTICAL);
    chordsRow->Add(new wxStaticText(this, wxID_ANY, "Always: \n(CTRL + h)"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    grid->Add(chordsRow);
    grid->Add(new wxStaticText(this, wxID_ANY, "Strum &Loudness:"), 0, wxALIGN_CENTER_VERTICAL);
    // The spin control's 1 to 127 range matches the clamp in SaveControls; LoadControls replaces
    // the initial 80.
    loudness_ = new wxSpinCtrl(this, kMidiStrumLoudnessEdit, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, 127, 80);
    grid->Add(loudness_);
    grid->Add(new wxStaticText(this, wxID_ANY, "For &TAB, Play:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* tab = new wxChoice(this, kMidiTabPlaybackList);
    for (const char* item : kTabPlaybackItems)
        tab->Append(item);
    grid->Add(tab);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);

    auto* restore = new wxButton(this, kMidiRestoreDefaultsButton, "Restore D&efaults");
    // The settings go back to their defaults and the controls reload from them, so any changes
    // made on the page and not yet saved are lost.
    restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        settings_.RestoreDefaults();
        LoadControls();
    });
    top->Add(restore, 0, wxALL, 6);
    SetSizerAndFit(top);
    // This must come after every control exists, because LoadControls finds each one by id and
    // uses the result without a null check.
    LoadControls();
}

wxCheckBox* MidiGenerationPage::Check(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

wxSlider* MidiGenerationPage::Slider(int id) const
{
    return dynamic_cast<wxSlider*>(FindWindow(id));
}

wxChoice* MidiGenerationPage::Choice(int id) const
{
    return dynamic_cast<wxChoice*>(FindWindow(id));
}

void MidiGenerationPage::LoadControls()
{
    const MidiGenerationSettings& edited = settings_.Edited();
    for (const MidiCheck& check : kMidiChecks)
        Check(check.id)->SetValue(edited.*check.value != 0);
    for (const MidiSlider& slider : kMidiSliders)
        Slider(slider.id)->SetValue(edited.*slider.value);
    // The stored index becomes the selection.
    Choice(kMidiGuitarChordsList)->SetSelection(edited.guitarChords);
    Choice(kMidiTabPlaybackList)->SetSelection(edited.tabPlayback);
    loudness_->SetValue(edited.strumLoudness);
}

void MidiGenerationPage::SaveControls()
{
    MidiGenerationSettings& edited = settings_.Edited();
    for (const MidiCheck& check : kMidiChecks)
        edited.*check.value = Check(check.id)->GetValue() ? 1 : 0;
    for (const MidiSlider& slider : kMidiSliders)
        edited.*slider.value = Slider(slider.id)->GetValue();
    // wxNOT_FOUND means nothing is selected; the stored value is then kept.
    if (const int chords = Choice(kMidiGuitarChordsList)->GetSelection(); chords != wxNOT_FOUND)
        edited.guitarChords = chords;
    if (const int tab = Choice(kMidiTabPlaybackList)->GetSelection(); tab != wxNOT_FOUND)
        edited.tabPlayback = tab;
    // The value is held to 1 to 127, the same range the spin control allows.
    edited.strumLoudness = std::clamp(loudness_->GetValue(), 1, 127);
}

bool MidiGenerationPageDialog::RunModal(PropPageMIDI& settings)
{
    wxDialog dialog(parent_, wxID_ANY, "MIDI Generation");
    // Apply(true) runs before the page is built, the same order the sheet uses, because the page's
    // constructor loads its controls at once.
    settings.Apply(true);
    auto* page = new MidiGenerationPage(&dialog, settings);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(page, 1, wxEXPAND | wxALL, 6);
    top->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    dialog.SetSizerAndFit(top);
    if (dialog.ShowModal() != wxID_OK) {
        // Restore D&efaults may have changed the edited values: Cancel undoes it.
        DiscardMidiEdits(settings);
        return false;
    }
    // Controls are copied into the edited values only on OK.
    page->SaveControls();
    return true;
}

// ---- the sheet ----------------------------------------------------------------

OptionsSheet::OptionsSheet(wxWindow* parent, const AppOptions& options, PropPageMIDI& midi,
                           const std::filesystem::path& program, bool antiAliasedUsable)
    : values_(ReadOptionPages(options)), verb_(OpenDefaultVerb(program)), program_(program), midi_(midi)
{
    // The treebook style has to be chosen before Create builds the book control.
    SetSheetStyle(wxPROPSHEET_TREEBOOK);
    Create(parent, wxID_ANY, "Options");
    CreateButtons(wxOK | wxCANCEL);
    auto* book = dynamic_cast<wxTreebook*>(GetBookCtrl());
    // Example: a scale factor of 1.0 gives 96, below the threshold; 1.25 gives 120, so the tree
    // gets its minimum width.
    if (book && GetContentScaleFactor() * 96 > 100)
        book->GetTreeCtrl()->SetMinSize(wxSize(kTreeWidth, -1));
    // The tree's pictures: 1 the program's pages, 2 music, 3 display.
    auto* images = new wxImageList(kTreeImageSize, kTreeImageSize);
    // List indexes 0 to 3 follow this order; the pages below use 1, 3, 1 and 2.
    for (const char* art : {wxART_FOLDER, wxART_EXECUTABLE_FILE, wxART_NORMAL_FILE, wxART_REPORT_VIEW})
        images->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(kTreeImageSize, kTreeImageSize)));
    GetBookCtrl()->AssignImageList(images);
    // The arguments are the page, its title, whether it starts selected and its image index;
    // Startup opens first.
    GetBookCtrl()->AddPage(BuildStartup(GetBookCtrl()), "Startup", true, 1);
    GetBookCtrl()->AddPage(BuildDisplay(GetBookCtrl(), antiAliasedUsable), "Display", false, 3);
    GetBookCtrl()->AddPage(BuildNavigation(GetBookCtrl()), "Navigation", false, 1);
    // The MIDI page starts from the settings as they are now.
    midi_.Apply(true);
    midiPage_ = new MidiGenerationPage(GetBookCtrl(), midi_);
    GetBookCtrl()->AddPage(midiPage_, "MIDI Generation", false, 2);
    // The layout runs after all four pages are added, so the sheet is sized to fit them.
    LayoutDialog();
}

wxWindow* OptionsSheet::BuildStartup(wxWindow* book)
{
    auto* page = new wxPanel(book);
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddChecks(page, top, std::begin(kStartupChecks), std::end(kStartupChecks), values_);
    top->Add(RadioGroup(page, "Default Action For Launched File", kVerbRadios, verb_.choice), 0, wxEXPAND | wxALL, 4);
    // GTK always marks one radio of a group: the verb counts only once chosen.
    for (const RadioChoice& radio : kVerbRadios) {
        // Binding the event means verb_.choice changes only when the user picks a radio button.
        // When the verb cannot be written, the buttons are disabled, and Store then sees no
        // change.
        wxWindow* button = page->FindWindow(radio.id);
        button->Bind(wxEVT_RADIOBUTTON, [this, value = radio.value](wxCommandEvent&) { verb_.choice = value; });
        if (!verb_.writable)
            button->Disable();
    }
    top->Add(RadioGroup(page, "Initial View Settings", kViewModeRadios, values_.startupViewMode), 0,
             wxEXPAND | wxALL, 4);
    page->SetSizerAndFit(top);
    return page;
}

wxWindow* OptionsSheet::BuildDisplay(wxWindow* book, bool antiAliasedUsable)
{
    auto* page = new wxPanel(book);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* colours = new wxFlexGridSizer(2, 4, 8);
    auto* note = new wxButton(page, kNoteColorButton, "Set &Note Color");
    auto* back = new wxButton(page, kBackColorButton, "Set &Back Color");
    colours->Add(note);
    colours->Add(new wxStaticText(page, wxID_ANY, "(Ctrl + k)"), 0, wxALIGN_CENTER_VERTICAL);
    colours->Add(back);
    colours->Add(new wxStaticText(page, wxID_ANY, "(Ctrl + K)"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(colours, 0, wxALL, 4);
    note->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColor(true); });
    back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseColor(false); });
    // Setting the field to 0 before the boxes are built makes the box show unchecked, so Values
    // also reads 0 back from the disabled box.
    if (!antiAliasedUsable)
        values_.enhancedMode = 0;
    AddChecks(page, top, std::begin(kDisplayChecks), std::end(kDisplayChecks), values_);
    if (!antiAliasedUsable)
        page->FindWindow(kEnhancedCheck)->Disable();
    page->SetSizerAndFit(top);
    return page;
}

wxWindow* OptionsSheet::BuildNavigation(wxWindow* book)
{
    auto* page = new wxPanel(book);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(RadioGroup(page, "Page Down Key Action", kPgKeyRadios, values_.pgKeyOption), 0, wxEXPAND | wxALL, 4);
    AddChecks(page, top, std::begin(kNavigationChecks), std::end(kNavigationChecks), values_);
    page->SetSizerAndFit(top);
    return page;
}

void OptionsSheet::ChooseColor(bool note)
{
    // The note colour goes through InvertColor before it is shown, and SetNoteColor applies
    // InvertColor again before storing. The background colour is used as stored.
    const uint32_t initial = note ? InvertColor(static_cast<uint32_t>(values_.foreColorOption))
                                  : static_cast<uint32_t>(values_.backColorOption);
    // All colour dialogs share one set of custom colours. It is copied back only after OK, so
    // custom colours made in a cancelled dialog are dropped.
    wxColourData& data = CustomColours();
    data.SetChooseFull(true);
    data.SetColour(ToColour(initial));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK)
        return;
    data = dialog.GetColourData();
    const uint32_t chosen = ToColorRef(data.GetColour());
    if (note)
        SetNoteColor(chosen);
    else
        SetBackColor(chosen);
}

wxCheckBox* OptionsSheet::Check(int id) const
{
    return dynamic_cast<wxCheckBox*>(FindWindow(id));
}

wxRadioButton* OptionsSheet::Radio(int id) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(id));
}

OptionPageValues OptionsSheet::Values() const
{
    // The copy starts from values_, so the colours and any field with no control on the pages keep
    // their current values; the controls then overwrite the rest.
    OptionPageValues values = values_;
    ReadChecks(this, std::begin(kStartupChecks), std::end(kStartupChecks), values);
    ReadChecks(this, std::begin(kDisplayChecks), std::end(kDisplayChecks), values);
    ReadChecks(this, std::begin(kNavigationChecks), std::end(kNavigationChecks), values);
    // When no radio button is marked, the previous value is kept.
    values.startupViewMode = RadioValue(this, kViewModeRadios, values.startupViewMode);
    values.pgKeyOption = RadioValue(this, kPgKeyRadios, values.pgKeyOption);
    return values;
}

void OptionsSheet::Store(AppOptions& options, OptionsSheetEffects& effects)
{
    // Computed before SaveDefaultVerb runs. The desktop is updated only when saving worked and the
    // choice differs from the opening one; either failure rings the bell, but the rest of Store
    // still runs.
    const bool verbChanged = verb_.writable && verb_.choice != verb_.opening;
    if (!SaveDefaultVerb(verb_))
        wxBell();
    else if (verbChanged &&
             !UpdateDesktopDefaultVerb(platform::Environment::Current(), program_, SystemProgramRunner()))
        wxBell();
    // Saving the MIDI controls first puts the page's state into the edited values before
    // StoreMidiPage reads them.
    midiPage_->SaveControls();
    StoreOptionPages(Values(), options, effects);
    StoreMidiPage(midi_, effects);
}

} // namespace app
