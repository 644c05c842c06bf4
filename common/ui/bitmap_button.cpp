// Bitmap buttons whose images take the desktop's button colours.
#include "common/ui/bitmap_button.h"

#include "platform/environment.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/zstream.h>

#include <fstream>
#include <iterator>

namespace common {

namespace {

// Both the decoder and LoadSysColorDib compare the first eight bytes against this signature before
// reading any chunk.
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// PNG colour type 3 means pixels are indices into a colour table.
constexpr int kPngColorTypePalette = 3;
// Bitmap files beyond this size are not ours.
constexpr std::uintmax_t kMaxBitmapFileSize = 8u << 20;

// PNG stores integers big-endian, so the bytes 00 00 00 0D read as 13.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

// Picks the neighbour closest to left + up - upLeft, preferring left, then up on ties; left 10, up
// 20, upLeft 15 gives estimate 15 and returns upLeft.
int Paeth(int left, int up, int upLeft)
{
    int estimate = left + up - upLeft;
    int toLeft = std::abs(estimate - left);
    int toUp = std::abs(estimate - up);
    int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return left;
    return toUp <= toUpLeft ? up : upLeft;
}

// Undoes the PNG row filters in place (one byte per filter unit, as for
// every image with a colour table). False for an unknown filter.
bool Unfilter(std::vector<std::uint8_t>& data, std::size_t rowBytes, int rows)
{
    // The row above the first row counts as zeros.
    std::vector<std::uint8_t> previous(rowBytes, 0);
    for (int row = 0; row < rows; ++row) {
        // Each row starts with its filter byte, so rows are rowBytes + 1 apart.
        std::uint8_t* line = data.data() + std::size_t(row) * (rowBytes + 1);
        std::uint8_t filter = line[0];
        std::uint8_t* pixels = line + 1;
        for (std::size_t k = 0; k < rowBytes; ++k) {
            int left = k > 0 ? pixels[k - 1] : 0;
            int up = previous[k];
            int upLeft = k > 0 ? previous[k - 1] : 0;
            int value = pixels[k];
            switch (filter) {
            case 0: break;
            case 1: value += left; break;
            case 2: value += up; break;
            case 3: value += (left + up) / 2; break;
            case 4: value += Paeth(left, up, upLeft); break;
            default: return false;
            }
            // The cast wraps the sum modulo 256, which is how PNG filter arithmetic works.
            pixels[k] = static_cast<std::uint8_t>(value);
        }
        // The next row's "up" values must be the unfiltered bytes, so the copy is taken after this
        // row is decoded.
        previous.assign(pixels, pixels + rowBytes);
    }
    return true;
}

// Finds a bitmap as name.png in the bitmaps folder under the program data directory.
class FolderBitmaps : public BitmapResources {
public:
    std::optional<std::vector<std::uint8_t>> Find(std::string_view name) const override
    {
        // A name with a separator, "." or ".." is refused so the lookup stays in that one folder.
        if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
            name == "." || name == "..")
            return std::nullopt;
        auto path = platform::Environment::Current().ProgramDataDir() / "bitmaps" / (std::string(name) + ".png");
        std::error_code error;
        // The error_code form does not throw; a missing file gives an error and so nullopt.
        auto size = std::filesystem::file_size(path, error);
        if (error || size > kMaxBitmapFileSize)
            return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof())
            return std::nullopt;
        return bytes;
    }
};

// Expands indices to RGB, adding an alpha channel only when some palette entry is not fully
// opaque.
wxImage ToImage(const IndexedImage& indexed)
{
    wxImage image(indexed.width, indexed.height);
    bool transparent = false;
    for (const auto& entry : indexed.palette)
        transparent = transparent || entry.alpha != 255;
    if (transparent)
        image.InitAlpha();
    for (int y = 0; y < indexed.height; ++y) {
        for (int x = 0; x < indexed.width; ++x) {
            std::uint8_t index = indexed.indices[std::size_t(y) * indexed.width + x];
            // An index beyond the palette takes a default-constructed entry instead of reading
            // past the table.
            IndexedImage::Entry entry = index < indexed.palette.size() ? indexed.palette[index] : IndexedImage::Entry{};
            image.SetRGB(x, y, entry.red, entry.green, entry.blue);
            if (transparent)
                image.SetAlpha(x, y, entry.alpha);
        }
    }
    return image;
}

} // namespace

// A function-local static, created on first use and shared by every caller.
const BitmapResources& ProgramBitmaps()
{
    static FolderBitmaps bitmaps;
    return bitmaps;
}

std::optional<IndexedImage> ReadIndexedPng(std::span<const std::uint8_t> png)
{
    if (png.size() < sizeof kPngSignature || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin()))
        return std::nullopt;
    IndexedImage image;
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> alphas;
    bool header = false;
    bool ended = false;
    std::size_t at = sizeof kPngSignature;
    // Each chunk is a length, a type, the data and a four-byte check value, so it takes length +
    // 12 bytes; reading stops at IEND or when fewer than 12 bytes remain.
    while (at + 12 <= png.size() && !ended) {
        std::uint32_t length = ReadBigEndian32(png.data() + at);
        std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        // Written as a subtraction, which cannot underflow because the loop condition already
        // guarantees 12 bytes remain.
        if (length > png.size() - at - 12)
            return std::nullopt;
        const std::uint8_t* data = png.data() + at + 8;
        if (type == "IHDR") {
            if (length < 13)
                return std::nullopt;
            std::uint32_t width = ReadBigEndian32(data);
            std::uint32_t height = ReadBigEndian32(data + 4);
            int depth = data[8];
            if (width == 0 || height == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
                return std::nullopt;
            // The compression, filter and interlace bytes must all be 0, so interlaced images are
            // refused.
            if (data[9] != kPngColorTypePalette || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return std::nullopt;   // no colour table, or a form we do not read
            if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
                return std::nullopt;
            image.width = static_cast<int>(width);
            image.height = static_cast<int>(height);
            image.bitsPerPixel = depth;
            header = true;
        } else if (type == "PLTE") {
            // At most 256 entries of three bytes; a later PLTE chunk replaces an earlier one.
            if (length % 3 != 0 || length / 3 > 256)
                return std::nullopt;
            image.palette.clear();
            for (std::uint32_t k = 0; k < length; k += 3)
                image.palette.push_back({data[k], data[k + 1], data[k + 2], 255});
        } else if (type == "tRNS") {
            // One alpha per palette entry, applied after all chunks are read; surplus alphas are
            // ignored and entries without one stay at 255.
            alphas.assign(data, data + length);
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += std::size_t(length) + 12;
    }
    if (!header || image.palette.empty() || compressed.empty())
        return std::nullopt;
    for (std::size_t k = 0; k < alphas.size() && k < image.palette.size(); ++k)
        image.palette[k].alpha = alphas[k];

    // For example, width 10 at 4 bits per pixel gives (40 + 7) / 8 = 5 bytes per row.
    const std::size_t rowBytes = (std::size_t(image.width) * image.bitsPerPixel + 7) / 8;
    std::vector<std::uint8_t> raw((rowBytes + 1) * std::size_t(image.height));
    wxMemoryInputStream source(compressed.data(), compressed.size());
    wxZlibInputStream inflater(source, wxZLIB_ZLIB);
    std::size_t filled = 0;
    // Inflates until every row and filter byte is filled; a stream that runs short fails the
    // image, and extra data is not read.
    while (filled < raw.size()) {
        inflater.Read(raw.data() + filled, raw.size() - filled);
        std::size_t got = inflater.LastRead();
        if (got == 0)
            return std::nullopt;
        filled += got;
    }
    if (!Unfilter(raw, rowBytes, image.height))
        return std::nullopt;

    image.indices.resize(std::size_t(image.width) * image.height);
    const int perByte = 8 / image.bitsPerPixel;
    const int mask = (1 << image.bitsPerPixel) - 1;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* line = raw.data() + std::size_t(y) * (rowBytes + 1) + 1;
        for (int x = 0; x < image.width; ++x) {
            int byte = line[x / perByte];
            // The leftmost pixel sits in the high bits: at 2 bits per pixel, x = 1 shifts by 8 - 2
            // * 2 = 4.
            int shift = 8 - image.bitsPerPixel * (x % perByte + 1);
            image.indices[std::size_t(y) * image.width + x] = static_cast<std::uint8_t>((byte >> shift) & mask);
        }
    }
    return image;
}

// Only the first palette entry equal to kLightGrey in all channels and the first equal to
// kDarkGrey are recoloured; the indices are untouched, so every pixel using them changes.
void ReplaceSystemGreys(IndexedImage& image, const wxColour& face, const wxColour& shadow)
{
    bool faceFound = false;
    bool shadowFound = false;
    for (auto& entry : image.palette) {
        if (faceFound && shadowFound)
            break;
        if (!faceFound && entry.red == kLightGrey && entry.green == kLightGrey && entry.blue == kLightGrey) {
            entry.red = face.Red();
            entry.green = face.Green();
            entry.blue = face.Blue();
            faceFound = true;
        } else if (!shadowFound && entry.red == kDarkGrey && entry.green == kDarkGrey && entry.blue == kDarkGrey) {
            entry.red = shadow.Red();
            entry.green = shadow.Green();
            entry.blue = shadow.Blue();
            shadowFound = true;
        }
    }
}

wxBitmap LoadSysColorDib(std::string_view name, const BitmapResources* module)
{
    const BitmapResources& source = module ? *module : ProgramBitmaps();
    auto bytes = source.Find(name);
    if (!bytes || bytes->empty())
        return wxBitmap();
    // The header: signature, then IHDR with width, height, depth and colour type.
    const auto& png = *bytes;
    // 33 bytes cover the signature (8), the IHDR length and type (8) and its 13 data bytes; width
    // and height are at 16 and 20, the colour type at 25.
    if (png.size() < 33 || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin()))
        return wxBitmap();
    if (ReadBigEndian32(png.data() + 16) > kMaxBitmapSide || ReadBigEndian32(png.data() + 20) > kMaxBitmapSide)
        return wxBitmap();
    if (png[25] == kPngColorTypePalette) {
        auto indexed = ReadIndexedPng(png);
        if (!indexed)
            return wxBitmap();
        ReplaceSystemGreys(*indexed, wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE),
                           wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
        return wxBitmap(ToImage(*indexed));
    }
    // Images without a colour table keep their own colours.
    wxLogNull quiet;
    // The PNG handler is registered once for the whole process, on the first load without a colour
    // table.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(bytes->data(), bytes->size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}

// Returns false when the normal image cannot be loaded; otherwise true only if each named further
// image also loaded.
bool CMyBmpButton::LoadBitmaps(const char* normal, const char* selected, const char* focused, const char* disabled,
                               const BitmapResources* module)
{
    // All four images are cleared first, so a failed load leaves no image from an earlier call.
    SetBitmapLabel(wxBitmap());
    SetBitmapPressed(wxBitmap());
    SetBitmapFocus(wxBitmap());
    SetBitmapDisabled(wxBitmap());

    // programResources_, when set, takes the place of ProgramBitmaps() as the program's source.
    const BitmapResources& program = programResources_ ? *programResources_ : ProgramBitmaps();
    // A null name becomes empty, which FolderBitmaps refuses, so a null normal image makes the
    // call fail.
    wxBitmap normalImage = LoadSysColorDib(normal ? normal : "", module ? module : &program);
    if (!normalImage.IsOk())
        return false;
    SetBitmapLabel(normalImage);

    bool allLoaded = true;
    // A null name is skipped without counting as a failure; `set` is a member-function pointer,
    // called on this button through ->*.
    auto loadFurther = [&](const char* name, auto set) {
        if (!name)
            return;
        wxBitmap image = LoadSysColorDib(name, &program);
        if (image.IsOk())
            (this->*set)(image);
        else
            allLoaded = false;
    };
    loadFurther(selected, &CMyBmpButton::SetBitmapPressed);
    loadFurther(focused, &CMyBmpButton::SetBitmapFocus);
    loadFurther(disabled, &CMyBmpButton::SetBitmapDisabled);
    return allLoaded;
}

} // namespace common
