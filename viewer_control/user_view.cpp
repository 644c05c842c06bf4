// The font slots of IUserView that every window side shares: fonts from a
// document go into the per-user fonts folder as new files and reach the
// process only after FreeType has read them.
#include "viewer_control/user_view.h"

#include "viewer_control/embedded_font.h"

namespace viewer {

int IUserView::CreateFontFile(StringSlot& path, FileHandle& handle)
{
    return CreateEmbeddedFontFile(path, handle);
}

bool IUserView::InstallFontFile(const char* face, const std::string& path, FileHandle& handle)
{
    (void)face; // the face is whatever FreeType finds in the file
    return InstallEmbeddedFontFile(path, handle);
}

} // namespace viewer
