// The status bar that dialogs use. While a percentage is set it lays a text
// progress bar over its first pane, carrying that pane's text.
//
// The percentage also arrives as the message kStatusProgressMessage (the
// number other programs and threads know, WM_USER + 131): send it with
// SendProgressMessage for the answer, or queue an EVT_STATUS_PROGRESS event
// from another thread.
#pragma once

#include <wx/event.h>
#include <wx/statusbr.h>

namespace common {

class CProgressWnd;

inline constexpr int kStatusProgressMessage = 0x0400 + 131;

// The progress message: its number, the percentage as its first parameter,
// and the answer the status bar gives.
class StatusProgressEvent : public wxEvent {
public:
    explicit StatusProgressEvent(int percentage = 0);

    int Message() const { return kStatusProgressMessage; }
    int Percentage() const { return percentage_; }
    long Result() const { return result_; }
    void SetResult(long result) { result_ = result; }

    wxEvent* Clone() const override { return new StatusProgressEvent(*this); }

private:
    int percentage_;
    long result_ = 0;
};

wxDECLARE_EVENT(EVT_STATUS_PROGRESS, StatusProgressEvent);

class CDlgStatusBar : public wxStatusBar {
public:
    CDlgStatusBar();
    CDlgStatusBar(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxSTB_DEFAULT_STYLE);
    ~CDlgStatusBar() override;

    // Shows `percentage` (at most 100) over the first pane with the pane's
    // current text; a negative percentage removes the bar. Answers whether the
    // bar's fill changed: a bar made by this call shows its earlier fill until
    // the next call, so callers begin with 0.
    bool SetProgress(int percentage);
    // The percentage last set; -1 after construction.
    int GetProgress() const { return current_; }

    // The progress message, handled at once; answers SetProgress's result.
    long SendProgressMessage(int percentage);

    // Idle processing of the owning dialog: updates the panes from the
    // dialog's state while the bar is shown.
    void IdleUpdate();

    // The bar's window while one is shown, else null.
    CProgressWnd* ProgressWindow() const { return progress_; }
    // Where the bar lies: inside the first pane.
    wxRect ProgressRect() const;

private:
    void OnProgressMessage(StatusProgressEvent& event);
    void OnSize(wxSizeEvent& event);

    CProgressWnd* progress_ = nullptr;
    // The bar's fill and text outlive its windows, as one bar object would.
    int barPercentage_ = 0;
    wxString barText_;
    int current_ = -1;

    wxDECLARE_EVENT_TABLE();
};

} // namespace common
