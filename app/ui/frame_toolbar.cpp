// The main window's toolbar in two steps: groups and boxes with the frame,
// the remaining buttons after the first paint.
#include "app/ui/frame_toolbar.h"

#include "app/frame_ids.h"
#include "app/ui/numeric_edit.h"
#include "app/ui/page_number_edit.h"
#include "app/ui/tool_bar_combo.h"
#include "app/ui/tool_icons.h"

#include <wx/choice.h>
#include <wx/toolbar.h>

#include <algorithm>

namespace app {

namespace {

// The groups in the order they show; a narrow window wraps between them.
enum Group : size_t { kManageGroup, kPlayingGroup, kPagesGroup, kInstrumentsGroup, kZoomGroup, kOnlineGroup, kGroups };

wxToolBar* GroupOf(const CToolBarCombo& bar, Group group)
{
    return bar.Rows().size() == kGroups ? bar.Rows()[group] : nullptr;
}

void AddButton(wxToolBar& row, int command, const char* text, ToolIcon icon, wxItemKind kind = wxITEM_NORMAL)
{
    row.AddTool(ToWindowId(command), text, MakeToolIcon(icon), text, kind);
}

void InsertButton(wxToolBar& row, size_t position, int command, const char* text, ToolIcon icon)
{
    row.InsertTool(position, ToWindowId(command), text, MakeToolIcon(icon), wxBitmapBundle(), wxITEM_NORMAL, text);
}

} // namespace

FrameToolBarBoxes MakeFrameToolBar(CToolBarCombo& bar, CMainFrame& frame)
{
    FrameToolBarBoxes boxes;
    wxToolBar* rows[kGroups] = {};
    for (wxToolBar*& row : rows) {
        row = bar.AddRow();
        row->SetToolBitmapSize(wxSize(kToolIconSize, kToolIconSize));
    }
    boxes.first = rows[kManageGroup];
    // Pressed while the Sheet Music Manager shows; a balloon may point at it
    // as soon as the page is there.
    AddButton(*rows[kManageGroup], kCmdManageMusic, "Manage Music Files", ToolIcon::kManage, wxITEM_CHECK);
    rows[kManageGroup]->AddSeparator();
    // A performance may start before the first page shows, and its picture follows it.
    // The drop-down arrow chooses the start delay.
    AddButton(*rows[kPlayingGroup], kCmdPlay, "Play", ToolIcon::kPlay, wxITEM_DROPDOWN);
    boxes.tempo = new CNumericEdit(rows[kPlayingGroup], kIdTempoControl,
        CNumericEdit::kShowSpin | CNumericEdit::kShowDropButton | CNumericEdit::kShowBar
            | CNumericEdit::kNotifyWhileTracking);
    boxes.tempo->SetRange(0, 6144);
    rows[kPlayingGroup]->AddControl(boxes.tempo);
    boxes.pageBox = new CPageNumberEdit(rows[kPagesGroup], frame, kIdPageNumberBox);
    // Four digits wide: the toolkit's own width for a text box is far wider.
    boxes.pageBox->SetInitialSize(boxes.pageBox->GetSizeFromTextSize(boxes.pageBox->GetTextExtent("0000").x));
    rows[kPagesGroup]->AddControl(boxes.pageBox);
    wxToolBar* instruments = rows[kInstrumentsGroup];
    boxes.instruments = new wxChoice(
        instruments, kIdInstrumentBox, wxDefaultPosition, wxSize(instruments->GetTextExtent("M").x * 16, -1));
    instruments->AddControl(boxes.instruments);
    bar.Realize();

    // Room for the buttons to come, measured on the ones there: every button
    // has the same picture size, and a group adds its own margins. A group
    // still empty is as high as one with a button.
    const int button = bar.ItemWidth(rows[kManageGroup], 0);
    const int separator = bar.ItemWidth(rows[kManageGroup], 1);
    const int buttonRow = rows[kManageGroup]->GetBestSize().y;
    const int margins = std::max(instruments->GetBestSize().x - bar.ItemWidth(instruments, 0), 0);
    auto reserve = [&](Group group, int buttons, int separators) {
        const bool empty = rows[group]->GetToolsCount() == 0;
        const int now = rows[group]->GetBestSize().x;
        const int coming = buttons * button + separators * separator;
        bar.ReserveSize(rows[group], wxSize(empty ? margins + coming - now : coming, empty ? buttonRow : 0));
    };
    reserve(kPlayingGroup, 2, 1);
    reserve(kPagesGroup, 2, 1);
    reserve(kZoomGroup, 4, 1);
    reserve(kOnlineGroup, 1, 0);
    bar.Realize();
    return boxes;
}

bool FrameToolBarFilled(const CToolBarCombo& bar)
{
    const wxToolBar* online = GroupOf(bar, kOnlineGroup);
    return online && online->FindById(ToWindowId(kCmdGoOnline));
}

void FillFrameToolBar(CToolBarCombo& bar)
{
    if (FrameToolBarFilled(bar) || !GroupOf(bar, kOnlineGroup))
        return;
    wxToolBar& playing = *GroupOf(bar, kPlayingGroup);
    InsertButton(
        playing, static_cast<size_t>(playing.GetToolPos(ToWindowId(kCmdPlay))) + 1, kCmdStop, "Stop", ToolIcon::kStop);
    AddButton(playing, kCmdAdjustVolume, "Adjust Volume", ToolIcon::kVolume, wxITEM_CHECK);
    playing.AddSeparator();

    wxToolBar& pages = *GroupOf(bar, kPagesGroup);
    InsertButton(pages, 0, kCmdPreviousPage, "Previous Page", ToolIcon::kPrevious);
    AddButton(pages, kCmdNextPage, "Next Page", ToolIcon::kNext);
    pages.AddSeparator();

    wxToolBar& zoom = *GroupOf(bar, kZoomGroup);
    AddButton(zoom, kCmdCancelSelections, "Cancel Selections", ToolIcon::kCancel);
    AddButton(zoom, kCmdZoomOnBox, "Zoom On Box", ToolIcon::kZoomBox);
    AddButton(zoom, kCmdFitIntoWindow, "Fit Into Window", ToolIcon::kFitWindow, wxITEM_CHECK);
    AddButton(zoom, kCmdFitWidth, "Fit Width", ToolIcon::kFitWidth, wxITEM_CHECK);
    zoom.AddSeparator();

    AddButton(*GroupOf(bar, kOnlineGroup), kCmdGoOnline, "Go Online", ToolIcon::kOnline);
    for (wxToolBar* row : bar.Rows())
        bar.ReserveSize(row, wxSize());
    bar.Realize();
    // The new buttons show their commands' states at once, not at the next idle time.
    bar.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    if (wxWindow* frame = bar.GetParent())
        frame->Layout();
}

} // namespace app
