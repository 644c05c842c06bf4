// Number boxes that take digits only.
#pragma once

class wxTextCtrl;

namespace app {

// A typed key that is not a digit is refused before the box sees it: the
// toolkit's box would first drop its selected text to make room for it, and
// the number would be gone. Editing keys and shortcuts go on as usual.
void AcceptDigitsOnly(wxTextCtrl& box);

} // namespace app
