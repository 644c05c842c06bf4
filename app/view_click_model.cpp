// The responses to clicks on the music's marks.
#include "app/view_click_model.h"

#include "score/model/scoreservices.h"

using score::kActionCommand;
using score::kActionOpenSection;
using score::kActionPieceInformation;
using score::kActionSelectElement;
using score::kActionSelectRange;
using score::kActionSetPlayer;

namespace app {

// Maps a mark's action code to the view's response. A modified click only selects, from a range or
// element action. A plain click picks the player, opens the section or shows help.
ClickResponse ResponseToClick(int clickAction, bool modified)
{
    if (modified)
        return clickAction == kActionSelectRange || clickAction == kActionSelectElement ? ClickResponse::kSelectRange
                                                                                        : ClickResponse::kNone;
    switch (clickAction) {
    case kActionSetPlayer: return ClickResponse::kSelectPlayer;
    case kActionOpenSection: return ClickResponse::kOpenSection;
    case kActionCommand: return ClickResponse::kShowHelpPopup;
    default: return ClickResponse::kNone;
    }
}

DoubleClickResponse ResponseToDoubleClick(int doubleClickAction, int clickValue)
{
    if (doubleClickAction == kActionSetPlayer)
        return DoubleClickResponse::kSelectPlayer;
    if (doubleClickAction == kActionPieceInformation && clickValue >= 0)
        return DoubleClickResponse::kShowPieceInformation;
    return DoubleClickResponse::kNone;
}

} // namespace app
