// The file dialog's extra panel: built on demand and given its whole size.
#include "common/ui/file_dialog_panel.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include <dlfcn.h>

#include <map>

namespace common_ui {

namespace {

// The toolkit asks for the panel through a plain function; the builder
// waits here, by dialog, until then.
std::map<wxWindow*, FileDialogPanelBuilder>& PendingBuilders()
{
    static std::map<wxWindow*, FileDialogPanelBuilder> pending;
    return pending;
}

// GTK gives the extra panel only the width the dialog has left over and the
// height the panel had when it was created; asked for its fitted size, the
// dialog makes room for all of it. The toolkit has GTK loaded, so the call
// is found by name.
void RequestSize(wxWindow& panel, const wxSize& size)
{
    using SetSizeRequest = void (*)(void* widget, int width, int height);
    static const auto setSizeRequest = reinterpret_cast<SetSizeRequest>(dlsym(RTLD_DEFAULT, "gtk_widget_set_size_request"));
    if (setSizeRequest && panel.GetHandle())
        setSizeRequest(panel.GetHandle(), size.x, size.y);
}

wxWindow* CreatePanel(wxWindow* parent)
{
    auto found = PendingBuilders().find(parent);
    if (found == PendingBuilders().end())
        return nullptr;
    FileDialogPanelBuilder build = std::move(found->second);
    PendingBuilders().erase(found);
    wxWindow* panel = build ? build(parent) : nullptr;
    if (!panel)
        return nullptr;
    if (wxSizer* sizer = panel->GetSizer()) {
        const wxSize fitted = sizer->ComputeFittingClientSize(panel);
        panel->SetMinClientSize(fitted);
        panel->SetClientSize(fitted);
        sizer->Layout();
        RequestSize(*panel, panel->GetSize());
    }
    return panel;
}

} // namespace

bool SetFileDialogPanel(wxFileDialog& dialog, FileDialogPanelBuilder build)
{
    wxWindow* key = &dialog;
    PendingBuilders()[key] = std::move(build);
    dialog.Bind(wxEVT_DESTROY, [key](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == key)
            PendingBuilders().erase(key);
        event.Skip();
    });
    if (!dialog.SetExtraControlCreator(CreatePanel)) {
        PendingBuilders().erase(key);
        return false;
    }
    return true;
}

} // namespace common_ui
