// The score view's screen without music: grey, with the program's picture
// centred and "No music loaded" written on it.
#pragma once

#include <wx/gdicmn.h>

#include <string>

typedef struct _cairo cairo_t;

namespace app {

// Offset of the text's top-left corner from the picture's.
inline constexpr int kNoMusicTextX = 380;
inline constexpr int kNoMusicTextY = 56;

// Fills `clip` with grey and, unless `pictureShown` is false (the splash is
// up), draws the picture centred in a client area of `client` pixels with
// `text` on it.
void DrawNoMusicScreen(cairo_t* cr, const wxRect& clip, const wxSize& client, const std::string& text,
                       bool pictureShown);

// Where the picture's top-left corner lies in a client area of `client`
// pixels; its size in `size`.
wxPoint NoMusicPictureOrigin(const wxSize& client, wxSize* size = nullptr);

} // namespace app
