// The score view's "Jump to Measure" and "Go to Page" dialogs: at most one
// of each kind, opened at the offset its kind remembers, following the
// page numbering, and closed with the view.
#pragma once

#include "app/goto_model.h"

namespace app {

class AppOptions;
class CMainFrame;
class CPellumDoc;
class GoToDialogBase;

class ViewGoToDialogs {
public:
    // The dialogs' changes go to `send` (message 8000).
    ViewGoToDialogs(CMainFrame& frame, CPellumDoc& document, AppOptions& options, GoToSend send);
    ~ViewGoToDialogs() { Close(); }
    ViewGoToDialogs(const ViewGoToDialogs&) = delete;
    ViewGoToDialogs& operator=(const ViewGoToDialogs&) = delete;

    // "Jump to Measure" or "Go to Page" from `currentPage`: the open dialog
    // gets the focus, else a new one opens.
    void Show(int command, int currentPage);
    GoToDialogBase* MeasureDialog() const { return measureDialog_; }
    GoToDialogBase* PageDialog() const { return pageDialog_; }
    // Pages count as printed (true) or in order; an open page dialog follows.
    void SetPageNumbering(bool on);
    bool PageNumbering() const { return pageNumbering_; }
    // The page dialog itself changed the numbering.
    void NoteNumbering(bool on) { pageNumbering_ = on; }
    void Close();

private:
    CMainFrame& frame_;
    CPellumDoc& document_;
    AppOptions& options_;
    GoToSend send_;
    bool pageNumbering_ = false;
    GoToDialogBase* measureDialog_ = nullptr;
    GoToDialogBase* pageDialog_ = nullptr;
    // Each kind's first dialog of this view opens where the options last
    // left it; later ones where that kind was last moved.
    bool measureSeeded_ = false;
    bool pageSeeded_ = false;
};

} // namespace app
