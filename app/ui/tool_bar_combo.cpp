// The main window's toolbar in two rows.
#include "app/ui/tool_bar_combo.h"

#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace app {

CToolBarCombo::CToolBarCombo(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    sizer_ = new wxBoxSizer(wxHORIZONTAL);
    for (int row = 0; row < 2; ++row) {
        rows_[row] = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
        // The second row takes what is left of the width, so that the bar's
        // background runs to the window's edge.
        sizer_->Add(rows_[row], row, wxEXPAND);
    }
    SetSizer(sizer_);
    // The frame's width decides the rows before its own layout runs.
    parent->Bind(wxEVT_SIZE, &CToolBarCombo::OnFrameSize, this);
}

wxToolBar* CToolBarCombo::RowOf(int toolId) const
{
    for (wxToolBar* row : rows_) {
        if (row->FindById(toolId))
            return row;
    }
    return nullptr;
}

wxToolBarToolBase* CToolBarCombo::FindById(int toolId) const
{
    wxToolBar* row = RowOf(toolId);
    return row ? row->FindById(toolId) : nullptr;
}

bool CToolBarCombo::IsBarWindow(const wxWindow* window) const
{
    return window && (window == this || window == rows_[0] || window == rows_[1]);
}

int CToolBarCombo::FullWidth() const
{
    return rows_[0]->GetBestSize().x + rows_[1]->GetBestSize().x;
}

void CToolBarCombo::Realize()
{
    for (wxToolBar* row : rows_) {
        row->Realize();
        // A row never gets less than all its buttons: the toolkit would
        // otherwise hide the last ones behind an overflow arrow.
        row->SetMinSize(wxDefaultSize);
        row->InvalidateBestSize();
        row->SetMinSize(wxSize(row->GetBestSize().x, -1));
    }
    InvalidateBestSize();
    if (wxWindow* frame = GetParent())
        WrapForWidth(frame->GetClientSize().x);
    Layout();
}

bool CToolBarCombo::WrapForWidth(int width)
{
    const bool wrap = width < FullWidth();
    if (wrap == wrapped_)
        return false;
    wrapped_ = wrap;
    sizer_->SetOrientation(wrap ? wxVERTICAL : wxHORIZONTAL);
    InvalidateBestSize();
    return true;
}

void CToolBarCombo::OnFrameSize(wxSizeEvent& event)
{
    if (WrapForWidth(GetParent()->GetClientSize().x))
        Layout();
    event.Skip();
}

} // namespace app
