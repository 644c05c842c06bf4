// Bitmap buttons: images with a colour table take the desktop's button greys.
#include "common/ui/bitmap_button.h"

#include "support/gui_test.h"
#include "support/temp_environment.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/wfstream.h>
#include <wx/zstream.h>

#include <array>
#include <fstream>
#include <map>

using namespace common;

namespace {

// Writes PNG files with a colour table, as our bitmap resources are.
class PalettePng {
public:
    // Takes image size and bit depth; the depth must divide 8 (the tests use 2, 4 and 8), because
    // Bytes packs 8 / depth pixels into each byte.
    PalettePng(int width, int height, int depth) : width_(width), height_(height), depth_(depth) {}

    // Palette entries are numbered in the order they are added, so the first call makes index 0.
    void AddColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) { palette_.push_back({r, g, b}); }
    // Pixels that are never set are written as index 0, and a second call for the same spot
    // replaces the earlier index.
    void SetPixel(int x, int y, std::uint8_t index) { pixels_[{x, y}] = index; }

    std::vector<std::uint8_t> Bytes() const
    {
        // The eight-byte PNG signature comes first; each chunk after it is length, type, data and
        // CRC.
        std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<std::uint8_t> header;
        Put32(header, width_);
        Put32(header, height_);
        // Bit depth, then colour type 3 (indexed, so a PLTE chunk is required), then zero for
        // compression, filter and interlace.
        header.insert(header.end(), {std::uint8_t(depth_), 3, 0, 0, 0});
        Chunk(out, "IHDR", header);
        std::vector<std::uint8_t> plte;
        for (const auto& c : palette_)
            plte.insert(plte.end(), c.begin(), c.end());
        Chunk(out, "PLTE", plte);

        // Rows alternate the "none" and "sub" filters.
        const std::size_t rowBytes = (std::size_t(width_) * depth_ + 7) / 8;
        std::vector<std::uint8_t> raw;
        for (int y = 0; y < height_; ++y) {
            // A 4-pixel row takes (8 + 7) / 8 = 1 byte at depth 2, 2 bytes at depth 4 and 4 bytes
            // at depth 8.
            std::vector<std::uint8_t> row(rowBytes, 0);
            for (int x = 0; x < width_; ++x) {
                auto it = pixels_.find({x, y});
                int index = it == pixels_.end() ? 0 : it->second;
                int perByte = 8 / depth_;
                // Pixels fill each byte from its high bits. At depth 2, x = 0 shifts by 6 and x =
                // 3 by 0, both into byte 0. At depth 8 every shift is 0.
                row[x / perByte] |= std::uint8_t(index << (8 - depth_ * (x % perByte + 1)));
            }
            // Even rows get filter byte 0 (none) and odd rows 1 (sub). Under sub each byte is
            // stored minus the byte before it, wrapping in uint8_t, and the first byte is stored
            // minus zero.
            raw.push_back(std::uint8_t(y % 2));
            for (std::size_t k = 0; k < rowBytes; ++k)
                raw.push_back(y % 2 ? std::uint8_t(row[k] - (k ? row[k - 1] : 0)) : row[k]);
        }
        wxMemoryOutputStream memory;
        {
            // IDAT data must use the zlib wrapper. The inner scope ends the deflater before the
            // memory stream is read.
            wxZlibOutputStream deflater(memory, -1, wxZLIB_ZLIB);
            deflater.Write(raw.data(), raw.size());
            // Close flushes the last compressed block; without it GetSize would miss the tail.
            deflater.Close();
        }
        std::vector<std::uint8_t> compressed(memory.GetSize());
        memory.CopyTo(compressed.data(), compressed.size());
        Chunk(out, "IDAT", compressed);
        Chunk(out, "IEND", {});
        return out;
    }

private:
    // Writes the most significant byte first, the order PNG uses for lengths and sizes.
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(std::uint8_t(value >> shift));
    }
    // Bitwise CRC-32 as PNG defines it, with the all-ones start and final inversion. 0u - (crc &
    // 1u) is all ones only when the low bit is set, so the polynomial is applied without a branch.
    static std::uint32_t Crc(const std::vector<std::uint8_t>& bytes)
    {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::uint8_t byte : bytes) {
            crc ^= byte;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    }
    // The length counts only the data, but the CRC covers the four type letters plus the data,
    // which is why both are joined in typed. type must point to at least four characters.
    static void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
    {
        Put32(out, std::uint32_t(data.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        Put32(out, Crc(typed));
    }

    int width_, height_, depth_;
    std::vector<std::array<std::uint8_t, 3>> palette_;
    std::map<std::pair<int, int>, std::uint8_t> pixels_;
};

// Serves images from a map in memory by exact name. Unknown names give nullopt, which is how these
// tests model a missing resource.
class MapResources : public BitmapResources {
public:
    std::optional<std::vector<std::uint8_t>> Find(std::string_view name) const override
    {
        auto it = bitmaps.find(std::string(name));
        if (it == bitmaps.end())
            return std::nullopt;
        return it->second;
    }
    std::map<std::string, std::vector<std::uint8_t>> bitmaps;
};

// Reads one pixel's RGB through a wxImage copy; alpha is ignored.
wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

class BitmapButtonTest : public testing_support::GuiTest {
protected:
    // Four pixels: light grey twice (entries 0 and 2), dark grey, red.
    std::vector<std::uint8_t> GreyImage(int depth) const
    {
        // A 4 by 3 image: row 0 and the unset pixels of row 2 stay at index 0, so they also show
        // entry 0.
        PalettePng png(4, 3, depth);
        png.AddColour(192, 192, 192);
        png.AddColour(128, 128, 128);
        png.AddColour(192, 192, 192);
        png.AddColour(200, 0, 0);
        png.SetPixel(0, 1, 0);
        png.SetPixel(1, 1, 1);
        png.SetPixel(2, 1, 2);
        png.SetPixel(3, 1, 3);
        png.SetPixel(3, 2, 3);
        return png.Bytes();
    }

    // A true-colour PNG from wx's own writer. It holds the same greys as the palette image but has
    // no colour table.
    std::vector<std::uint8_t> TrueColourImage() const
    {
        wxImage image(2, 2);
        image.SetRGB(0, 0, 192, 192, 192);
        image.SetRGB(1, 0, 128, 128, 128);
        // SaveFile needs a registered PNG handler, and it is added only when none is found, so
        // repeated calls never register a second one.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxMemoryOutputStream out;
        image.SaveFile(out, wxBITMAP_TYPE_PNG);
        std::vector<std::uint8_t> bytes(out.GetSize());
        out.CopyTo(bytes.data(), bytes.size());
        return bytes;
    }

    // The desktop colours that the first grey entries are expected to become.
    const wxColour face_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
};

TEST_F(BitmapButtonTest, OnlyTheFirstGreyEntriesTakeTheButtonColours)
{
    // Each pass builds the same picture at another bit depth, so 2, 4 and 8 bits per pixel must
    // all read back alike. The depth is added to every failure message.
    for (int depth : {8, 4, 2}) {
        MapResources resources;
        resources.bitmaps["grey"] = GreyImage(depth);
        wxBitmap bitmap = LoadSysColorDib("grey", &resources);
        ASSERT_TRUE(bitmap.IsOk()) << depth;
        EXPECT_EQ(PixelOf(bitmap, 0, 1), face_) << depth;
        EXPECT_EQ(PixelOf(bitmap, 1, 1), shadow_) << depth;
        // Entry 2 has exactly entry 0's colour yet keeps it, so the swap depends on palette
        // position, not on colour alone.
        EXPECT_EQ(PixelOf(bitmap, 2, 1), wxColour(192, 192, 192)) << depth;
        EXPECT_EQ(PixelOf(bitmap, 3, 1), wxColour(200, 0, 0)) << depth;
        EXPECT_EQ(PixelOf(bitmap, 3, 2), wxColour(200, 0, 0)) << depth;
        // (0, 0) was never set, so it also uses entry 0.
        EXPECT_EQ(PixelOf(bitmap, 0, 0), face_) << depth;
    }
}

TEST_F(BitmapButtonTest, TrueColourImagesKeepTheirColours)
{
    MapResources resources;
    resources.bitmaps["rgb"] = TrueColourImage();
    wxBitmap bitmap = LoadSysColorDib("rgb", &resources);
    ASSERT_TRUE(bitmap.IsOk());
    // With no colour table there is nothing to map, so the same greys stay as they are.
    EXPECT_EQ(PixelOf(bitmap, 0, 0), wxColour(192, 192, 192));
    EXPECT_EQ(PixelOf(bitmap, 1, 0), wxColour(128, 128, 128));
}

TEST_F(BitmapButtonTest, DamagedOrMissingImagesGiveNoBitmap)
{
    MapResources resources;
    std::vector<std::uint8_t> good = GreyImage(8);
    // Drops the last 20 bytes: the 12-byte IEND chunk plus IDAT's CRC and its last data bytes.
    resources.bitmaps["cut"] = std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() - 20);
    resources.bitmaps["noise"] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    std::vector<std::uint8_t> huge = good;
    // Offset 16 is the high byte of the IHDR width (8 signature bytes, then 4 length and 4 type
    // bytes), so the width grows past two billion. The IHDR CRC is not recomputed, so that check
    // no longer matches either.
    huge[16] = 0x7F;   // width far beyond any bitmap of ours
    resources.bitmaps["huge"] = huge;
    // "absent" is not in the map at all; every one of these names must give a bitmap that fails
    // IsOk.
    for (const char* name : {"cut", "noise", "huge", "absent"})
        EXPECT_FALSE(LoadSysColorDib(name, &resources).IsOk()) << name;
    // The lower-level reader also gives no value for the oversized image.
    EXPECT_FALSE(ReadIndexedPng(resources.bitmaps["huge"]).has_value());
}

TEST_F(BitmapButtonTest, LoadBitmapsNeedsTheNormalImageAndKeepsWhatLoaded)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "button");
    auto* button = new CMyBmpButton(frame, wxID_ANY, wxBitmap(4, 3));
    MapResources program;
    program.bitmaps["back"] = GreyImage(8);
    program.bitmaps["backd"] = GreyImage(4);
    // LoadBitmaps calls without a resource argument look their names up here.
    button->SetProgramResources(&program);

    // A missing normal image fails the call and leaves no label. The pressed image is not kept
    // either, even though "back" exists.
    EXPECT_FALSE(button->LoadBitmaps("missing", "back"));
    EXPECT_FALSE(button->GetBitmapLabel().IsOk());
    EXPECT_FALSE(button->GetBitmapPressed().IsOk());

    // Normal and pressed from "back", no third image, and a disabled image at depth 4; all of them
    // load.
    EXPECT_TRUE(button->LoadBitmaps("back", "back", nullptr, "backd"));
    EXPECT_TRUE(button->GetBitmapLabel().IsOk());
    EXPECT_TRUE(button->GetBitmapPressed().IsOk());
    EXPECT_TRUE(button->GetBitmapDisabled().IsOk());
    // Loaded images get the same grey mapping as LoadSysColorDib.
    EXPECT_EQ(PixelOf(button->GetBitmapLabel(), 0, 1), face_);

    // A missing optional image also fails the call, but the normal image stays and the slot of the
    // missing one is cleared.
    EXPECT_FALSE(button->LoadBitmaps("back", nullptr, nullptr, "gone"));
    EXPECT_TRUE(button->GetBitmapLabel().IsOk());
    EXPECT_FALSE(button->GetBitmapDisabled().IsOk());

    // The normal image may come from another module; the rest do not.
    MapResources other;
    other.bitmaps["elsewhere"] = GreyImage(8);
    EXPECT_TRUE(button->LoadBitmaps("elsewhere", nullptr, nullptr, nullptr, &other));
    // The pressed image is still looked up in the program resources, where "elsewhere" is absent,
    // so the call fails.
    EXPECT_FALSE(button->LoadBitmaps("elsewhere", "elsewhere", nullptr, nullptr, &other));
}

TEST_F(BitmapButtonTest, ProgramBitmapsComeFromTheProgramFolderByPlainName)
{
    testing_support::TempEnvironment env;
    platform::Environment changed = env.Env();
    // Moves the program folder into the temporary tree and makes that environment current, so
    // ProgramBitmaps reads from there.
    changed.SetProgramDir(env.Root() / "program");
    platform::Environment::SetCurrent(changed);
    std::filesystem::create_directories(env.Root() / "program" / "bitmaps");
    std::vector<std::uint8_t> bytes = GreyImage(8);
    std::ofstream(env.Root() / "program" / "bitmaps" / "back.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A real file one level above bitmaps, which the "../secret" lookup below would reach if path
    // parts were followed.
    std::ofstream(env.Root() / "program" / "secret.png") << "x";

    // The plain name finds the .png file under program/bitmaps, byte for byte.
    EXPECT_EQ(ProgramBitmaps().Find("back"), bytes);
    // A name that climbs out of the folder gives nothing, and so does the empty name below.
    EXPECT_EQ(ProgramBitmaps().Find("../secret"), std::nullopt);
    EXPECT_EQ(ProgramBitmaps().Find(""), std::nullopt);
    // Without a resource argument, LoadSysColorDib takes the program bitmaps.
    EXPECT_TRUE(LoadSysColorDib("back").IsOk());
}

} // namespace
