// Number boxes that take digits only.
#include "app/ui/digit_box.h"

#include <wx/textctrl.h>

namespace app {

void AcceptDigitsOnly(wxTextCtrl& box)
{
    // Returning without Skip swallows the key. Control characters, Delete, non-character keys and
    // any key with a modifier still reach the box.
    box.Bind(wxEVT_KEY_DOWN, [](wxKeyEvent& event) {
        const wxChar typed = event.GetUnicodeKey();
        const bool character = typed != WXK_NONE && typed >= WXK_SPACE && typed != WXK_DELETE;
        if (character && !event.HasAnyModifiers() && (typed < '0' || typed > '9'))
            return;
        event.Skip();
    });
}

} // namespace app
