// The page PNG writer: the colour type follows what the image holds, and
// every pixel reads back as Cairo had it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/temp_environment.h"
#include "tools/mtdtool/png_writer.h"

namespace {

// Reads one pixel as Cairo stores it: a native-endian 32-bit word per pixel with alpha in the top
// byte and premultiplied colour, with rows stride bytes apart.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + 4 * x);
}

// The colour type byte of the IHDR chunk.
int ColourType(const std::string& path) {
  // A PNG starts with an 8-byte signature, then IHDR's 4-byte length, 4-byte type, 4-byte width,
  // 4-byte height and the bit depth at offset 24, so offset 25 holds the colour type; a file
  // shorter than 26 bytes gives -1.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  unsigned char head[26] = {};
  size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return got == sizeof head ? head[25] : -1;
}

TEST(PagePng, SmallestLosslessColourTypeAndSamePixels) {
  testing_support::TempEnvironment environment;
  struct Case {
    const char* name;
    cairo_format_t format;
    double red, green, blue, alpha;
    int colourType;
  };
  // PNG colour types are 0 grey, 2 RGB and 6 RGB with alpha; the grey case draws equal channels on
  // white, so grey alone is lossless.
  const Case cases[] = {
      {"grey page", CAIRO_FORMAT_ARGB32, 0.3, 0.3, 0.3, 1.0, 0},
      {"coloured page", CAIRO_FORMAT_ARGB32, 0.9, 0.1, 0.2, 1.0, 2},
      {"translucent marks", CAIRO_FORMAT_ARGB32, 0.2, 0.5, 0.7, 0.4, 6},
      {"opaque format", CAIRO_FORMAT_RGB24, 0.1, 0.6, 0.3, 1.0, 2},
  };
  for (const Case& c : cases) {
    const int width = 301, height = 97;  // odd sizes: no row is a multiple of 8 bytes
    cairo_surface_t* image = cairo_image_surface_create(c.format, width, height);
    cairo_t* cr = cairo_create(image);
    // Translucent cases start from fully transparent pixels so the image holds alpha, while opaque
    // cases paint white paper first.
    if (c.alpha < 1.0) {
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    } else {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
    }
    // Anti-aliased shapes give every shade between the colour and the paper.
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_arc(cr, 150.3, 48.7, 40.2, 0, 6.283);
    cairo_fill(cr);
    cairo_move_to(cr, 3.5, 90.2);
    cairo_line_to(cr, 297.1, 4.4);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    cairo_destroy(cr);

    const std::string path = (environment.Root() / "page.png").string();
    std::string error;
    ASSERT_TRUE(mtdtool::WritePagePng(image, path, error)) << c.name << ": " << error;
    EXPECT_EQ(ColourType(path), c.colourType) << c.name;

    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS) << c.name;
    ASSERT_EQ(cairo_image_surface_get_width(back), width);
    ASSERT_EQ(cairo_image_surface_get_height(back), height);
    // Flushes pending drawing before the pixel data is read directly.
    cairo_surface_flush(image);
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t want = PixelAt(image, x, y), got = PixelAt(back, x, y);
        // An RGB24 source leaves its top byte unset, so it is counted as opaque before comparing.
        if (c.format == CAIRO_FORMAT_RGB24) want |= 0xFF000000u;
        // Cairo reads an opaque PNG as RGB24, whose top byte is undefined.
        if (c.colourType != 6) got |= 0xFF000000u;
        // A translucent pixel goes through straight alpha and back.
        if (c.colourType == 6 && want != got) {
          // Alpha must match exactly, and each premultiplied channel may differ by one; for
          // example want 0x66112233 and got 0x66112132 pass, with differences 0, 1 and 1.
          uint32_t a = want >> 24;
          bool close = (got >> 24) == a;
          for (int shift = 0; shift < 24 && close; shift += 8)
            close = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF) <= 1 &&
                    static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF) <= 1;
          if (close) continue;
        }
        differing += want != got;
      }
    EXPECT_EQ(differing, 0) << c.name;
    cairo_surface_destroy(back);
    cairo_surface_destroy(image);
  }
}

TEST(PagePng, UnwritablePlaceIsAnError) {
  testing_support::TempEnvironment environment;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  std::string error;
  // The missing folder is never made, so the file cannot be opened and an error text must be set.
  EXPECT_FALSE(mtdtool::WritePagePng(image, (environment.Root() / "missing" / "page.png").string(), error));
  EXPECT_FALSE(error.empty());
  cairo_surface_destroy(image);
}

}  // namespace
