// The modeless "Jump to Measure" and "Go to Page" dialogs over the score
// view. Every change goes to the view at once (message 8000) so that it
// follows while the user drags or types; Enter never closes them.
#pragma once

#include "app/goto_model.h"

#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxRadioButton;
class wxSlider;
class wxSpinButton;
class wxTextCtrl;

namespace app {

// The controls both dialogs share, driven by their model.
class GoToDialogBase : public wxDialog, public GoToDisplay {
public:
    // `slot` is the owner's pointer to this dialog, cleared when it goes.
    GoToDialogBase(wxWindow* mainWindow, const wxString& title, GoToSend send, GoToDialogBase** slot,
                   GoToOffset& offset);
    ~GoToDialogBase() override;

    // The owner is going: nothing more is sent to it.
    void DetachOwner();
    // Places the dialog at its kind's offset from the main window.
    void Place();

    // GoToDisplay
    void ShowRange(const GoToRange& range) override;
    void ShowSlider(int value) override;
    void ShowNumber(int value) override;

    wxTextCtrl* NumberBox() const { return box_; }
    wxSlider* Slider() const { return slider_; }
    wxSpinButton* Spin() const { return spin_; }
    wxButton* FirstButton() const { return first_; }
    wxButton* LastButton() const { return last_; }

    // Enter in the number box (also what the spin control ends with).
    virtual void OnEnter() = 0;

protected:
    // Sends to the owner while it is there.
    void Send(int request, int number);
    GoToSend Sender();
    void BuildControls(wxWindow* extra);
    virtual void OnSlider(int position, bool tracking) = 0;
    virtual void OnFirst() = 0;
    virtual void OnLast() = 0;
    virtual void OnClosed() = 0;

private:
    void RememberOffset();

    wxWindow* mainWindow_;
    GoToSend send_;
    GoToDialogBase** slot_;
    GoToOffset& offset_;
    wxButton* first_ = nullptr;
    wxButton* last_ = nullptr;
    wxTextCtrl* box_ = nullptr;
    wxSpinButton* spin_ = nullptr;
    wxSlider* slider_ = nullptr;
    bool placed_ = false;
};

class ChooseMeasureDialog : public GoToDialogBase {
public:
    ChooseMeasureDialog(wxWindow* mainWindow, int current, int last, int first, GoToSend send,
                        GoToDialogBase** slot);
    ~ChooseMeasureDialog() override;

    ChooseMeasureModel& Model() { return model_; }
    void OnEnter() override;

private:
    void OnSlider(int position, bool tracking) override { model_.OnSlider(position, tracking); }
    void OnFirst() override { model_.OnFirstButton(); }
    void OnLast() override { model_.OnLastButton(); }
    void OnClosed() override { model_.OnClosed(); }

    ChooseMeasureModel model_;
};

class ChoosePageDialog : public GoToDialogBase {
public:
    // `page` counts from 1 in order.
    ChoosePageDialog(wxWindow* mainWindow, int page, int pageCount, int firstPrinted, bool asPrinted, GoToSend send,
                     GoToDialogBase** slot);
    ~ChoosePageDialog() override;

    ChoosePageModel& Model() { return model_; }
    // The view's page changed (zero-based), or its numbering.
    void SetPage(int index, int lastIndex) { model_.SetPage(index, lastIndex); }
    void SetNumbering(bool asPrinted);
    void OnEnter() override;
    wxRadioButton* AsPrintedRadio() const { return asPrinted_; }
    wxRadioButton* InOrderRadio() const { return inOrder_; }

private:
    void OnSlider(int position, bool tracking) override { model_.OnSlider(position, tracking); }
    void OnFirst() override { model_.OnFirstButton(); }
    void OnLast() override { model_.OnLastButton(); }
    void OnClosed() override { model_.OnClosed(); }

    ChoosePageModel model_;
    wxRadioButton* asPrinted_ = nullptr;
    wxRadioButton* inOrder_ = nullptr;
};

} // namespace app

namespace app {

// The view's page changed: an open page dialog follows (nothing is sent back).
void NotifyPageDialog(GoToDialogBase* dialog, int pageIndex);

} // namespace app
