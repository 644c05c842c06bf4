// CMyBmpButton: a push button showing one of four images by its state
// (normal, pressed, focused, disabled), loaded from bitmap resources so that
// they blend into the desktop's colours: in images with a colour table (8
// bits per pixel or fewer) the first light grey entry (192, 192, 192) becomes
// the button face colour and the first dark grey one (128, 128, 128) the
// button shadow colour. Bitmap resources are our own PNG files.
#pragma once

#include <wx/bmpbuttn.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Where bitmap resources come from: PNG bytes by resource name.
class BitmapResources {
public:
    virtual ~BitmapResources() = default;
    virtual std::optional<std::vector<std::uint8_t>> Find(std::string_view name) const = 0;
};

// The program's bitmaps: "<name>.png" in the "bitmaps" folder beside the
// program (names with path parts are refused).
const BitmapResources& ProgramBitmaps();

inline constexpr std::uint8_t kLightGrey = 192;
inline constexpr std::uint8_t kDarkGrey = 128;

// A PNG image with a colour table, as stored: palette entries and one index
// per pixel. Images of up to this many pixels a side are read.
inline constexpr int kMaxBitmapSide = 4096;

struct IndexedImage {
    struct Entry {
        std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    };
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<Entry> palette;
    std::vector<std::uint8_t> indices;   // width x height, row by row
};

// Reads a non-interlaced PNG with a colour table; nullopt for any other
// kind of image and for damaged data.
std::optional<IndexedImage> ReadIndexedPng(std::span<const std::uint8_t> png);

// Gives the first light grey entry `face` and the first dark grey entry
// `shadow`, stopping once both were found.
void ReplaceSystemGreys(IndexedImage& image, const wxColour& face, const wxColour& shadow);

// The bitmap resource `name` of `module` (the program's when null), blended
// into the desktop's button colours; an invalid bitmap when the resource is
// missing or unreadable.
wxBitmap LoadSysColorDib(std::string_view name, const BitmapResources* module = nullptr);

class CMyBmpButton : public wxBitmapButton {
public:
    using wxBitmapButton::wxBitmapButton;

    // Frees the four images, then loads the normal one from `module` (the
    // program's resources when null) and each further named one from the
    // program's resources. False, with no images, when the normal one fails;
    // false, keeping what loaded, when a further named one fails.
    bool LoadBitmaps(const char* normal, const char* selected = nullptr, const char* focused = nullptr,
                     const char* disabled = nullptr, const BitmapResources* module = nullptr);

    // The program's resources, or a test's.
    void SetProgramResources(const BitmapResources* resources) { programResources_ = resources; }

private:
    const BitmapResources* programResources_ = nullptr;
};

} // namespace common
