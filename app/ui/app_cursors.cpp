// The pointers of the score's hot spots come from the resource module: a note
// to hear, a sign to explain, a name or label to choose.
#include "app/ui/app_cursors.h"

#include "app/hover_hint.h"
#include "platform/resources.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/window.h>

#include <array>

namespace app {

namespace {

// The desktop's own pointer of the same meaning, for a resource that is
// missing or cannot be made into a cursor.
wxStockCursor FallbackCursor(int resource)
{
    switch (resource) {
    case 140: return wxCURSOR_QUESTION_ARROW;
    case 132: return wxCURSOR_HAND;
    default: return wxCURSOR_ARROW;
    }
}

} // namespace

wxCursor LoadResourceCursor(int resource)
{
    const platform::CursorResource* entry = resource > 0 ? platform::ResourceCursor(unsigned(resource)) : nullptr;
    if (!entry)
        return wxCursor();
    wxLogNull quiet;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(entry->png, entry->size);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk())
        return wxCursor();
    if (entry->hotSpotX >= unsigned(image.GetWidth()) || entry->hotSpotY >= unsigned(image.GetHeight()))
        return wxCursor();
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, int(entry->hotSpotX));
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, int(entry->hotSpotY));
    return wxCursor(image);
}

const wxCursor& AppCursor(int index)
{
    // Kept to the end of the process: the toolkit is gone before statics are destroyed.
    static auto& cursors = *new std::array<wxCursor, kAppCursorCount>;
    if (index < 1 || index >= kAppCursorCount)
        index = 0;
    wxCursor& cursor = cursors[static_cast<size_t>(index)];
    if (!cursor.IsOk()) {
        const int resource = AppCursorResource(index);
        cursor = LoadResourceCursor(resource);
        if (!cursor.IsOk())
            cursor = wxCursor(FallbackCursor(resource));
        if (!cursor.IsOk())
            cursor = wxCursor(wxCURSOR_ARROW);
    }
    return cursor;
}

void SetAppCursor(wxWindow* window, int index)
{
    if (window)
        window->SetCursor(AppCursor(index));
}

} // namespace app
