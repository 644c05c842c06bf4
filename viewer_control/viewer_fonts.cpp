// The viewed document's fonts: what became of them.
#include "viewer_control/viewer_fonts.h"

namespace viewer {

void ViewerFonts::Begin(std::string_view face, std::string_view fileName)
{
    face_.Set(face);
    file_.Set(fileName);
}

void ViewerFonts::NoteInstalled()
{
    ++installed_;
    FontInstall expected = kFontNone;
    // Only a state still at kFontNone becomes kFontInstalled, so an earlier kFontRefused or
    // kFontBroken stays.
    state_.compare_exchange_strong(expected, kFontInstalled);
}

void ViewerFonts::Finish()
{
    // file_ holds the fonts-folder path if SetFilePath ran after Begin, otherwise the file name
    // given to Begin.
    lastFace_ = face_;
    lastFile_ = file_;
}

bool ViewerFonts::MayOffer() const
{
    const FontInstall state = state_.load();
    // A recorded kFontRefused or kFontBroken blocks the offer.
    return toCheck_ && (state == kFontNone || state == kFontInstalled);
}

} // namespace viewer
