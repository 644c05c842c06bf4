// The main window's toolbar in two rows.
#include "app/ui/tool_bar_combo.h"

#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <dlfcn.h>

#include <algorithm>

#include <type_traits>

namespace app {

namespace {

// The toolkit is GTK, whose library the process has loaded; its functions are
// looked up by name.
struct Gtk {
    using Callback = void (*)(void* widget, void* data);
    unsigned long (*buttonType)() = nullptr;
    unsigned long (*containerType)() = nullptr;
    int (*isA)(void* instance, unsigned long type) = nullptr;
    void (*forall)(void* container, Callback callback, void* data) = nullptr;
    void (*setCanFocus)(void* widget, int canFocus) = nullptr;
    void* (*focusChild)(void* container) = nullptr;
    int (*itemCount)(void* toolbar) = nullptr;
    void* (*nthItem)(void* toolbar, int n) = nullptr;
    int (*itemIndex)(void* toolbar, void* item) = nullptr;
    int (*childFocus)(void* widget, int direction) = nullptr;
    unsigned long (*connect)(void* instance, const char* signal, void* handler, void* data, void* destroy,
                             int flags) = nullptr;
    void* (*toplevel)(void* widget) = nullptr;
    void* (*windowFocus)(void* window) = nullptr;
    int (*isAncestor)(void* widget, void* ancestor) = nullptr;
    int (*activate)(void* widget) = nullptr;

    static const Gtk& Get()
    {
        static const Gtk gtk = [] {
            Gtk g;
            auto find = [](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(RTLD_DEFAULT, name));
            };
            find(g.buttonType, "gtk_button_get_type");
            find(g.containerType, "gtk_container_get_type");
            find(g.isA, "g_type_check_instance_is_a");
            find(g.forall, "gtk_container_forall");
            find(g.setCanFocus, "gtk_widget_set_can_focus");
            find(g.focusChild, "gtk_container_get_focus_child");
            find(g.itemCount, "gtk_toolbar_get_n_items");
            find(g.nthItem, "gtk_toolbar_get_nth_item");
            find(g.itemIndex, "gtk_toolbar_get_item_index");
            find(g.childFocus, "gtk_widget_child_focus");
            find(g.connect, "g_signal_connect_data");
            find(g.toplevel, "gtk_widget_get_toplevel");
            find(g.windowFocus, "gtk_window_get_focus");
            find(g.isAncestor, "gtk_widget_is_ancestor");
            find(g.activate, "gtk_widget_activate");
            return g;
        }();
        return gtk;
    }
    bool Complete() const
    {
        return buttonType && containerType && isA && forall && setCanFocus && focusChild && itemCount && nthItem && itemIndex &&
               childFocus && connect && toplevel && windowFocus && isAncestor && activate;
    }
};

constexpr int kTabForward = 0, kTabBackward = 1; // GtkDirectionType

// The toolkit's tool buttons take no keyboard focus; ours do, so that Tab
// stops on them and Space or Enter presses them as a click would.
void MakeButtonsFocusable(void* widget, void*)
{
    const Gtk& gtk = Gtk::Get();
    if (gtk.isA(widget, gtk.buttonType()))
        gtk.setCanFocus(widget, 1);
    if (gtk.isA(widget, gtk.containerType()))
        gtk.forall(widget, MakeButtonsFocusable, nullptr);
}

// The keyboard focus of the toolbar's window lies inside `toolbar`.
bool HoldsFocus(void* toolbar)
{
    const Gtk& gtk = Gtk::Get();
    void* window = gtk.toplevel(toolbar);
    void* focus = window ? gtk.windowFocus(window) : nullptr;
    return focus && (focus == toolbar || gtk.isAncestor(focus, toolbar));
}

// Moves the focus to the next (previous) stop of `toolbar` after the item
// holding it, or to its first (last) stop when it holds none; false when no
// further stop is left.
bool StepFocus(void* toolbar, int direction, bool holdsFocus)
{
    const Gtk& gtk = Gtk::Get();
    const int count = gtk.itemCount(toolbar);
    const int step = direction == kTabForward ? 1 : -1;
    int next = step > 0 ? 0 : count - 1;
    if (void* current = holdsFocus ? gtk.focusChild(toolbar) : nullptr) {
        // Within an item of several parts (the tempo control) first.
        if (gtk.childFocus(current, direction))
            return true;
        for (int n = 0; n < count; ++n) {
            if (gtk.nthItem(toolbar, n) == current)
                next = n + step;
        }
    }
    for (; next >= 0 && next < count; next += step) {
        if (void* item = gtk.nthItem(toolbar, next); item && gtk.childFocus(item, direction))
            return true;
    }
    return false;
}

// A toolbar lets Tab in once and moves within by the arrow keys; ours moves
// Tab and Shift+Tab from item to item, and out past the last one.
int OnToolbarFocus(void* toolbar, int direction, void*)
{
    if (direction != kTabForward && direction != kTabBackward)
        return 0;
    return StepFocus(toolbar, direction, HoldsFocus(toolbar)) ? 1 : 0;
}

// The bar's lines fit in `size`; else they are not laid out at all.
bool HoldsRows(wxSizer& lines, const wxSize& size)
{
    const wxSize need = lines.CalcMin();
    return size.x >= need.x && size.y >= need.y;
}

} // namespace

CToolBarCombo::CToolBarCombo(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    sizer_ = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer_);
    // The frame's width decides the rows before its own layout runs.
    parent->Bind(wxEVT_SIZE, &CToolBarCombo::OnFrameSize, this);
    // A window manager's first decoration lays the frame out once at a pixel
    // or two; squeezed into that, a toolbar cannot fit its own frame and the
    // toolkit complains. The rows wait for a size that holds them.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (HoldsRows(*sizer_, event.GetSize()))
            event.Skip();
    });
}

wxToolBar* CToolBarCombo::AddRow()
{
    auto* row = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    rows_.push_back(row);
    focusHooked_.push_back(false);
    lines_.clear();
    return row;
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
    return window && (window == this || std::find(rows_.begin(), rows_.end(), window) != rows_.end());
}

void CToolBarCombo::FocusEachButton(wxToolBar* row)
{
    const Gtk& gtk = Gtk::Get();
    void* toolbar = row->GTKGetToolbar();
    if (!gtk.Complete() || !toolbar)
        return;
    MakeButtonsFocusable(toolbar, nullptr);
    const size_t index = static_cast<size_t>(std::find(rows_.begin(), rows_.end(), row) - rows_.begin());
    if (index >= focusHooked_.size())
        return;
    if (!focusHooked_[index]) {
        gtk.connect(toolbar, "focus", reinterpret_cast<void*>(OnToolbarFocus), nullptr, nullptr, 0);
        focusHooked_[index] = true;
    }
}

wxToolBar* CToolBarCombo::RowWithFocus() const
{
    if (!Gtk::Get().Complete())
        return nullptr;
    for (wxToolBar* row : rows_) {
        if (void* toolbar = row->GTKGetToolbar(); toolbar && HoldsFocus(toolbar))
            return row;
    }
    return nullptr;
}

int CToolBarCombo::FocusedToolId() const
{
    wxToolBar* row = RowWithFocus();
    if (!row)
        return wxID_NONE;
    const Gtk& gtk = Gtk::Get();
    void* toolbar = row->GTKGetToolbar();
    void* item = gtk.focusChild(toolbar);
    // The row's items stand in the order of its tools.
    const int index = item ? gtk.itemIndex(toolbar, item) : -1;
    const wxToolBarToolBase* tool = index >= 0 ? row->GetToolByPos(index) : nullptr;
    return tool ? tool->GetId() : wxID_NONE;
}

bool CToolBarCombo::ButtonHasFocus() const
{
    const int id = FocusedToolId();
    const wxToolBarToolBase* tool = id != wxID_NONE ? FindById(id) : nullptr;
    return tool && tool->IsButton();
}

bool CToolBarCombo::PressFocusedButton()
{
    wxToolBar* row = ButtonHasFocus() ? RowWithFocus() : nullptr;
    if (!row)
        return false;
    const Gtk& gtk = Gtk::Get();
    void* window = gtk.toplevel(row->GTKGetToolbar());
    void* focus = window ? gtk.windowFocus(window) : nullptr;
    return focus && gtk.isA(focus, gtk.buttonType()) && gtk.activate(focus);
}

bool CToolBarCombo::MoveFocus(wxToolBar* row, bool backward)
{
    void* toolbar = row && Gtk::Get().Complete() ? row->GTKGetToolbar() : nullptr;
    if (!toolbar || !row->IsShownOnScreen() || !row->IsEnabled())
        return false;
    return StepFocus(toolbar, backward ? kTabBackward : kTabForward, HoldsFocus(toolbar));
}

int CToolBarCombo::FullWidth() const
{
    int width = 0;
    for (const wxToolBar* row : rows_)
        width += row->GetMinSize().x;
    return width;
}

void CToolBarCombo::Realize()
{
    for (wxToolBar* row : rows_) {
        row->Realize();
        FocusEachButton(row);
        // A row never gets less than all its buttons: the toolkit would
        // otherwise hide the last ones behind an overflow arrow.
        row->SetMinSize(wxDefaultSize);
        row->InvalidateBestSize();
        row->SetMinSize(wxSize(row->GetBestSize().x, -1));
    }
    InvalidateBestSize();
    // The groups' widths changed: the lines are made anew.
    lines_.clear();
    if (wxWindow* frame = GetParent())
        WrapForWidth(frame->GetClientSize().x);
    Layout();
}

bool CToolBarCombo::WrapForWidth(int width)
{
    // Greedily: a group goes on the line while it fits, else starts the next.
    std::vector<size_t> lines;
    int used = 0;
    for (const wxToolBar* row : rows_) {
        const int need = row->GetMinSize().x;
        if (lines.empty() || used + need > width) {
            lines.push_back(0);
            used = 0;
        }
        ++lines.back();
        used += need;
    }
    if (lines == lines_)
        return false;
    lines_ = lines;
    sizer_->Clear(false);
    size_t next = 0;
    for (size_t count : lines_) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        for (size_t i = 0; i < count; ++i, ++next)
            // The last group of a line takes what is left of the width, so
            // that the bar's background runs to the window's edge.
            line->Add(rows_[next], i + 1 == count ? 1 : 0, wxEXPAND);
        sizer_->Add(line, 0, wxEXPAND);
    }
    InvalidateBestSize();
    return true;
}

void CToolBarCombo::OnFrameSize(wxSizeEvent& event)
{
    if (WrapForWidth(GetParent()->GetClientSize().x) && HoldsRows(*sizer_, GetSize()))
        Layout();
    event.Skip();
}

} // namespace app
