// CInstrListDlg: "Change MIDI Instruments", the resizable dialog that gives
// the piece's parts other General MIDI instruments and transposes the MIDI
// playback, with CDoorbellButton, the "Test Range" button that sounds the
// lowest note while held and the highest once released.
#pragma once

#include "playback/instrument_list_model.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxSlider;
class wxSpinButton;
class wxStaticText;

namespace playback_ui {

inline constexpr int kIdPartList = 1301;
inline constexpr int kIdResetInstruments = 1302;
inline constexpr int kIdChangeInstruments = 1303;
inline constexpr int kIdSaveChanges = 1304;
inline constexpr int kIdTransposeSlider = 1305;
inline constexpr int kIdSliderMinimum = 1308;
inline constexpr int kIdSliderMaximum = 1309;
inline constexpr int kIdTestRange = 1311;
inline constexpr int kIdTransposeSpin = 1312;
inline constexpr int kIdDefaultTransposition = 1313;
inline constexpr int kIdHalfStepLabel = 1314;
inline constexpr int kIdCurrentKey = 1319;
inline constexpr int kIdCurrentRange = 1320;
inline constexpr int kIdOriginalKey = 1321;
inline constexpr int kIdOriginalRange = 1322;
inline constexpr int kTestToneTimerId = 5000;

// Tells its owner when it is pressed and, with the time it was held, released.
class CDoorbellButton : public wxButton {
public:
    CDoorbellButton(wxWindow* parent, int id, const wxString& label, std::function<void()> pressed,
                    std::function<void(uint32_t heldMs)> released);
    // Milliseconds of a monotonic clock; tests give their own.
    void SetClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

    void Press();
    void Release();
    bool IsPressed() const { return pressTime_ != 0; }

private:
    std::function<void()> pressed_;
    std::function<void(uint32_t)> released_;
    std::function<uint32_t()> clock_;
    uint32_t pressTime_ = 0;
    bool keyDown_ = false;
};

// The instrument menu: sixteen families of eight programs.
wxMenu* MakeInstrumentMenu();

class CInstrListDlg : public wxDialog {
public:
    CInstrListDlg(wxWindow* parent, playback::InstrumentController& controller, std::vector<std::string> partNames);
    ~CInstrListDlg() override;

    // The document's fields: set before ShowModal, read after OK.
    playback::InstrumentListModel::Settings& Document() { return model_.Document(); }
    bool Changed() const { return model_.Changed(); }

    // Called by the document after setting its fields (ShowModal does it too).
    void Prepare();
    int ShowModal() override;

    // The instrument menu's answer for the given rows (what a pick from the
    // popup does).
    void ChooseInstrument(const std::vector<int>& rows, int program);
    std::vector<int> SelectedRows() const;
    void SetTransposition(int halfSteps);
    // The OK button's work; false keeps the dialog open.
    bool Accept();

    const playback::InstrumentListModel& Model() const { return model_; }
    wxListCtrl* PartList() const { return list_; }
    CDoorbellButton* TestButton() const { return test_; }
    wxTimer& TestTimer() { return testTimer_; }
    wxString LabelText(int id) const;

private:
    void FillList();
    void UpdateLabels();
    void SizeColumns();
    void PopUpInstrumentMenu(const std::vector<int>& rows);
    void OnTestPressed();
    void OnTestReleased(uint32_t heldMs);
    void OnTestTimer(wxTimerEvent& event);
    void OnRowMenu(wxListEvent& event);

    playback::InstrumentListModel model_;
    bool prepared_ = false;
    wxListCtrl* list_ = nullptr;
    int instrumentWidth_ = 0;   // the longest instrument name's column
    int partWidth_ = 0;
    wxSlider* slider_ = nullptr;
    wxSpinButton* spin_ = nullptr;
    wxCheckBox* save_ = nullptr;
    CDoorbellButton* test_ = nullptr;
    wxTimer testTimer_;
};

} // namespace playback_ui
