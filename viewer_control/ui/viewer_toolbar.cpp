// The in-page toolbar.
#include "viewer_control/ui/viewer_toolbar.h"

#include "resources/string_ids.h"
#include "viewer_control/ui/win_ui.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/menuitem.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/valtext.h>

#include <algorithm>

namespace viewer {

namespace {

// Every button on the bar is this tall; the bar adds 5 pixels, so kBarHeight and BarHeight come to
// 27.
constexpr int kButtonHeight = 22;
constexpr int kBarHeight = kButtonHeight + 5;
// The width of one separator between the bar's groups.
constexpr int kSeparatorWidth = 8;

// Unpacks a packed colour whose low byte is red, the next byte green and the next blue, the layout
// CWinUI::MakeColor builds; 0x0000FF gives pure red.
wxColour ColourOf(uint32_t colorRef)
{
    return wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// The images of the three zoom buttons, drawn here: a page at full size, a
// page fitted into a frame, and a page stretched to the width.
wxBitmap ZoomImage(int image)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // Any image number other than 0 or 1 falls to the default case and draws the third picture.
    switch (image) {
    case 0:
        dc.DrawRectangle(3, 1, 10, 14);
        dc.DrawLine(5, 4, 11, 4);
        dc.DrawLine(5, 7, 11, 7);
        dc.DrawLine(5, 10, 11, 10);
        break;
    case 1:
        dc.SetPen(wxPen(wxColour(0, 0, 160)));
        dc.DrawRectangle(0, 0, 16, 16);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(5, 3, 6, 10);
        break;
    default:
        dc.DrawRectangle(2, 3, 12, 10);
        dc.SetPen(wxPen(wxColour(0, 0, 160)));
        dc.DrawLine(0, 8, 16, 8);
        dc.DrawLine(0, 8, 3, 5);
        dc.DrawLine(0, 8, 3, 11);
        dc.DrawLine(15, 8, 12, 5);
        dc.DrawLine(15, 8, 12, 11);
        break;
    }
    // The bitmap is taken out of the memory context before it is returned, as wxWidgets requires
    // before a bitmap drawn in a wxMemoryDC is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A toolbar button's tooltip: its context-menu item's text.
wxString ButtonTip(int command)
{
    // wxStrip_All removes both the mnemonic ampersand and the accelerator after the tab, so "&Full
    // Size\tF" becomes "Full Size".
    return wxStripMenuCodes(CommandMenuText(command), wxStrip_All);
}

// Builds the tooltip from a string resource and the document title; with no core the title is
// empty, and the purchase tip gets its own length limit while the others share the format limit.
wxString TitleTip(CWinUI& ui, unsigned id)
{
    std::string title = ui.Core() ? ui.Core()->GetTitle() : std::string();
    return wxString::FromUTF8(
        TitleTooltip(ui.GetString(id), title,
                     id == platform::kIdsPurchaseTip ? kPurchaseTipTitleLimit : kTipFormatLimit));
}

} // namespace

// ---------------------------------------------------------------- owner-drawn buttons

OwnerButton::OwnerButton(wxWindow* parent, CWinUI& ui, const wxString& text, int command, int minimumWidth)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(minimumWidth, kButtonHeight), wxBORDER_NONE, text),
      ui_(ui), text_(text), command_(command)
{
    SetLabel(text);
    SetMinSize(wxSize(minimumWidth, kButtonHeight));
    // With the paint background style and the auto-buffered paint context, OnPaint covers every
    // pixel itself and no erase step runs.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &OwnerButton::OnPaint, this);
    // A press captures the mouse so the release still arrives here when it happens outside the
    // button; it also tells the UI, so Purchase and Play can start their pressed image.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
        down_ = true;
        CaptureMouse();
        ui_.OnButtonDrawnPressed(command_);
        Refresh();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        if (HasCapture())
            ReleaseMouse();
        // The command runs only when the press began on this button and the release lands inside
        // its client rectangle; dragging off before releasing cancels it.
        bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
        bool wasDown = down_;
        down_ = false;
        Refresh();
        if (wasDown && inside)
            ui_.OnCommand(command_, true);
    });
    // Losing the capture clears the pressed look without running the command.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        down_ = false;
        Refresh();
    });
    // The empty handler does not skip, so double-click events stop here and never act as a second
    // press.
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {}); // double clicks are swallowed
}

bool OwnerButton::ShownPressed() const
{
    // Held by the mouse counts as pressed for every button; Purchase and Play also stay pressed
    // while their ButtonTimer reports kWaiting, and any other command only while held.
    if (down_)
        return true;
    switch (command_) {
    case kCommandAddToCart: return ui_.PurchaseTimer().GetState() == ButtonTimer::kWaiting;
    case kCommandPlay: return ui_.PlayTimer().GetState() == ButtonTimer::kWaiting;
    default: return false;
    }
}

// Runs the same two calls as a press and a release inside the button, without any mouse capture;
// down_ is true only while OnButtonDrawnPressed runs.
void OwnerButton::Click()
{
    down_ = true;
    ui_.OnButtonDrawnPressed(command_);
    down_ = false;
    ui_.OnCommand(command_, true);
    Refresh();
}

void OwnerButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxSize size = GetClientSize();
    bool pressed = ShownPressed();
    // The face is green for Purchase, blue for Play and a brown-red for every other command, which
    // on this bar is Print.
    wxColour face = command_ == kCommandAddToCart ? wxColour(0, 110, 40)
                    : command_ == kCommandPlay    ? wxColour(20, 70, 170)
                                              : wxColour(120, 40, 20);
    // The corners outside the rounded rectangle take the parent's background, which
    // ViewerToolbar::OnPaint sets to the active or inactive bar colour.
    wxColour background = GetParent()->GetBackgroundColour();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetPen(wxPen(face.ChangeLightness(70)));
    // A pressed button fills with the darker border shade and moves its text one pixel right and
    // down.
    dc.SetBrush(wxBrush(pressed ? face.ChangeLightness(70) : face));
    dc.DrawRoundedRectangle(1, 1, size.x - 2, size.y - 2, 4);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.MakeBold();
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    wxSize extent = dc.GetTextExtent(text_);
    int offset = pressed ? 1 : 0;
    // Centres the label: an 80 by 22 button with text 40 by 14 draws it at (20, 4), or at (21, 5)
    // when pressed.
    dc.DrawText(text_, (size.x - extent.x) / 2 + offset, (size.y - extent.y) / 2 + offset);
}

// ---------------------------------------------------------------- toolbar

int ViewerToolbar::BarHeight() { return kBarHeight; }

ViewerToolbar::ViewerToolbar(wxWindow* parent, CWinUI& ui, bool sunkenEdge)
    : wxPanel(parent, 104, wxPoint(0, 0), wxSize(-1, kBarHeight), wxTAB_TRAVERSAL | wxBORDER_NONE, "ToolbarWindow32"),
      ui_(ui), sunken_(sunkenEdge)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    sizer_ = new wxBoxSizer(wxHORIZONTAL);
    // The bar opens with a 4-pixel margin, Save, a separator, the three zoom toggles and another
    // separator; these seven sizer items are what the insert index 7 in ShowButtons counts on.
    sizer_->AddSpacer(4);
    save_ = new wxBitmapButton(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR, wxSize(16, 16)),
                               wxDefaultPosition, wxSize(kButtonHeight + 2, kButtonHeight), wxBORDER_NONE);
    save_->SetMinSize(wxSize(kButtonHeight + 8, kButtonHeight));
    save_->SetToolTip(ButtonTip(kCommandSave));
    // Save starts disabled; ShowButtons enables it from the decided changes.
    save_->Disable();
    sizer_->Add(save_, 0, wxALIGN_CENTER_VERTICAL);
    sizer_->AddSpacer(kSeparatorWidth);
    zoom_[0] = AddZoomButton(kCommandFullSize, 0);
    zoom_[1] = AddZoomButton(kCommandFitInWindow, 1);
    zoom_[2] = AddZoomButton(kCommandFitWidth, 2);
    sizer_->AddSpacer(kSeparatorWidth);
    SetSizer(sizer_);
    save_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ui_.OnCommand(kCommandSave, true); });
    Bind(wxEVT_PAINT, &ViewerToolbar::OnPaint, this);
    // Every resize reruns Relayout so Purchase stays at the right-hand end; Skip lets the panel's
    // own size handling run as well.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Relayout();
        event.Skip();
    });
}

wxBitmapToggleButton* ViewerToolbar::AddZoomButton(int command, int image)
{
    auto* button = new wxBitmapToggleButton(this, wxID_ANY, ZoomImage(image), wxDefaultPosition,
                                            wxSize(kButtonHeight + 2, kButtonHeight));
    button->SetMinSize(wxSize(kButtonHeight + 8, kButtonHeight));
    button->SetToolTip(ButtonTip(command));
    // Each toggle only runs its command through the UI; CheckZoom is what sets which of the three
    // shows as checked.
    button->Bind(wxEVT_TOGGLEBUTTON, [this, command](wxCommandEvent&) { ui_.OnCommand(command, true); });
    sizer_->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
    return button;
}

void ViewerToolbar::Relayout()
{
    if (purchase_ && purchaseSpace_) {
        // Purchase keeps to the right-hand end: separators go in before it
        // until it reaches the place the rule gives.
        purchaseSpace_->AssignSpacer(0, 0);
        Layout();
        const PurchasePlacement placement =
            AlignPurchase(GetClientSize().x, kSeparatorWidth, purchase_->GetPosition().x);
        purchaseSpace_->AssignSpacer(placement.separatorsToInsert * kSeparatorWidth, 0);
    }
    Layout();
    Refresh();
}

void ViewerToolbar::ShowButtons(bool purchase, bool print, bool play, bool save, int pages)
{
    // The wanted buttons are compared with shown_ to decide what to add, show, hide or enable in
    // this call.
    const ToolbarChanges changes = DecideToolbarChanges(shown_, purchase, print, play, save, pages);
    save_->Enable(changes.enableSave);
    // Order along the bar: Save, zooms, Print, Play, page arrows and box,
    // then Purchase at the right-hand end.
    if (changes.addPrint) {
        print_ = new OwnerButton(this, ui_, "Print", kCommandPrint, kPrintButtonMinWidth);
        // Index 7 is just past the second separator, so Print goes in front of anything already
        // appended after it, such as the page arrows from an earlier call.
        sizer_->Insert(7, print_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    }
    if (changes.addPlay) {
        play_ = new OwnerButton(this, ui_, "Play", kCommandPlay, kPlayButtonMinWidth);
        // Play goes right after Print when Print exists, otherwise at index 7 itself.
        size_t index = 7 + (print_ ? 1 : 0);
        sizer_->Insert(index, play_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    }
    // Play is shown or hidden only once it exists; a show or hide request with no Play button does
    // nothing.
    if (play_ && (changes.hidePlay || changes.showPlay))
        play_->Show(changes.showPlay);
    pages_ = pages;
    if (changes.addPageBox) {
        // Two separators, the arrows over them up to the box, the box, and
        // room before Purchase when it is allowed.
        const PageBoxGeometry box = PageBoxFor(0, 2 * kSeparatorWidth, 0, kButtonHeight, purchase);
        // The arrow area is split between the two arrows and never below one pixel each; a
        // 30-pixel area gives 15 pixels per arrow.
        const int arrowWidth = std::max(box.arrowsWidth / 2, 1);
        // The page arrows: one step back or on, as an up-down control steps.
        back_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("\xE2\x97\x80"), wxDefaultPosition,
                             wxSize(arrowWidth, box.arrowsHeight), wxBU_EXACTFIT);
        next_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("\xE2\x96\xB6"), wxDefaultPosition,
                             wxSize(arrowWidth, box.arrowsHeight), wxBU_EXACTFIT);
        back_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (ui_.Core())
                ui_.Core()->PreviousPage();
        });
        // The next arrow goes through OnCommand, which also scrolls the new page to its top, while
        // the back arrow calls PreviousPage on the core directly and does nothing without a core.
        next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ui_.OnCommand(kCommandTurnPage, false); });
        sizer_->Add(back_, 0, wxALIGN_CENTER_VERTICAL);
        sizer_->Add(next_, 0, wxALIGN_CENTER_VERTICAL);
        // Fills the gap between the arrows and the box: with box.x 50, arrowsX 16 and two 15-pixel
        // arrows the spacer is 4 pixels, and it is never negative.
        sizer_->AddSpacer(std::max(box.x - box.arrowsX - 2 * arrowWidth, 0));
        // Digits only: a letter never reaches the box.
        pageBox_ = new wxTextCtrl(this, kPageBoxId, "1", wxDefaultPosition, wxSize(box.width, box.height),
                                  wxTE_PROCESS_ENTER | wxTE_RIGHT, wxTextValidator(wxFILTER_DIGITS));
        pageBox_->SetMaxLength(kPageBoxMaxCharacters);
        wxFont font = pageBox_->GetFont();
        font.MakeBold();
        // A pixel size with width 0 fixes only the height, letting the font pick its own width.
        font.SetPixelSize(wxSize(0, box.fontHeight));
        pageBox_->SetFont(font);
        pageBox_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { EnterPage(pageBox_->GetValue()); });
        pageBox_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            // The selection is deferred with CallAfter so it runs after the focus change
            // completes, leaving the whole number selected for overtyping; the deferred call
            // captures the box pointer only.
            pageBox_->CallAfter([box = pageBox_] { box->SelectAll(); });
            event.Skip();
        });
        sizer_->Add(pageBox_, 0, wxALIGN_CENTER_VERTICAL);
        if (box.spaceForPurchase > 0)
            sizer_->AddSpacer(box.spaceForPurchase);
    }
    if (changes.addPurchase) {
        // purchaseSpace_ is the spacer just before Purchase that Relayout widens.
        purchaseSpace_ = sizer_->AddSpacer(0);
        purchase_ = new OwnerButton(this, ui_, "Purchase", kCommandAddToCart, kPurchaseButtonMinWidth);
        sizer_->Add(purchase_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    }
    UpdateToolTips();
    Relayout();
}

void ViewerToolbar::UpdateToolTips()
{
    if (print_)
        print_->SetToolTip(TitleTip(ui_, platform::kIdsPrintTip));
    if (play_)
        play_->SetToolTip(TitleTip(ui_, platform::kIdsPlayTip));
    if (purchase_)
        purchase_->SetToolTip(TitleTip(ui_, platform::kIdsPurchaseTip));
    if (pageBox_) {
        // The page box's tip is built from the page count stored by the last ShowButtons call.
        pageBox_->SetToolTip(wxString::FromUTF8(PageCountTooltip(ui_.GetString(platform::kIdsPageBoxTip), pages_)));
    }
}

void ViewerToolbar::EnterPage(const wxString& text)
{
    CViewerCore* core = ui_.Core();
    if (core) {
        // Text without a number leaves the page where it is.
        const int32_t page = PageFromBoxText(text.utf8_string(), core->Reader().PageCount());
        if (page >= 0)
            core->SetPage(page);
    }
    if (pageBox_) {
        // The box is rewritten from the current page whether or not the text was taken, so
        // rejected text disappears; with no core it shows PageBoxText(0).
        pageBox_->ChangeValue(wxString::FromUTF8(PageBoxText(core ? core->View().Page() : 0)));
        pageBox_->SelectAll();
    }
}

void ViewerToolbar::CheckZoom(int mode)
{
    // A mode outside 0 to 2 leaves all three toggles unchecked.
    for (int index = 0; index < 3; ++index)
        zoom_[index]->SetValue(index == mode);
}

void ViewerToolbar::ShowPage(int index)
{
    // ChangeValue, unlike SetValue, sends no text event, so showing the page does not look like
    // typing.
    if (pageBox_)
        pageBox_->ChangeValue(wxString::FromUTF8(PageBoxText(index)));
}

void ViewerToolbar::SetActive(bool active)
{
    active_ = active;
    Refresh();
}

void ViewerToolbar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxSize size = GetClientSize();
    wxColour background;
    // The all-ones value means no colour was chosen and falls back to the system colour: the
    // active caption when active, the button face otherwise.
    if (active_)
        background = ui_.FocalColor() != 0xFFFFFFFFu ? ColourOf(ui_.FocalColor())
                                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION);
    else
        background = ui_.BarColor() != 0xFFFFFFFFu ? ColourOf(ui_.BarColor())
                                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // Storing the colour on the panel lets each OwnerButton read it for the corners around its
    // face.
    SetBackgroundColour(background);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    wxColour light = background.ChangeLightness(140), dark = background.ChangeLightness(60);
    // A raised bar is light at the top and left and dark at the right and bottom; a sunken one
    // swaps the two shades and leaves out the bottom line.
    wxColour topLeft = sunken_ ? dark : light, bottomRight = sunken_ ? light : dark;
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(0, 0, size.x, 0);
    dc.DrawLine(0, 0, 0, size.y);
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
    if (!sunken_)
        dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
}

} // namespace viewer
