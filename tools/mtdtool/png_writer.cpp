// Fast lossless PNG of a Cairo image.
#include "tools/mtdtool/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace mtdtool {

namespace {

// Written first, ahead of the IHDR chunk; the eight bytes are fixed by the PNG format.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Colour type codes placed in byte 9 of IHDR. At 8 bits per sample, grey takes 1 byte per pixel,
// RGB 3 and RGBA 4.
constexpr uint8_t kColourGrey = 0, kColourRgb = 2, kColourRgba = 6;
// Filter type byte that starts each filtered row: every byte is stored as its difference from the
// byte directly above it.
constexpr uint8_t kFilterUp = 2;
// Compressed bytes gathered before they go out as one IDAT chunk.
constexpr size_t kChunkBytes = 256 * 1024;

// Deleter for the unique_ptr, so the file is closed on every early return.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// PNG stores lengths, sizes and CRCs with the most significant byte first; for example, 1000
// becomes 00 00 03 E8.
void PutBigEndian(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// Lays out one chunk as length, four-letter type, data and CRC. The CRC runs over the type and
// then the data but not the length, as PNG requires. Returns false if any fwrite comes up short.
// An empty chunk such as IEND writes no data bytes and skips the data part of the CRC.
bool WriteChunk(std::FILE* file, const char type[4], const uint8_t* data, size_t size)
{
    uint8_t head[8];
    PutBigEndian(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t tail[4];
    PutBigEndian(tail, static_cast<uint32_t>(crc));
    return std::fwrite(head, 1, 8, file) == 8 && (size == 0 || std::fwrite(data, 1, size, file) == size)
        && std::fwrite(tail, 1, 4, file) == 4;
}

// One row of the image in the chosen colour type, not premultiplied.
void ConvertRow(const uint32_t* pixels, int width, bool hasAlpha, uint8_t colour, uint8_t* out)
{
    // Cairo's 32-bit pixels hold alpha, red, green and blue from the high byte down. Grey writes
    // only red, which is enough because grey is chosen only when red, green and blue match in
    // every pixel. RGB drops alpha because it is chosen only when every pixel is opaque.
    for (int x = 0; x < width; ++x) {
        uint32_t p = pixels[x];
        uint32_t a = hasAlpha ? p >> 24 : 255;
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (colour == kColourGrey) {
            out[x] = static_cast<uint8_t>(r);
            continue;
        }
        if (colour == kColourRgb) {
            out[3 * x] = static_cast<uint8_t>(r);
            out[3 * x + 1] = static_cast<uint8_t>(g);
            out[3 * x + 2] = static_cast<uint8_t>(b);
            continue;
        }
        // Cairo stores colour premultiplied by alpha and PNG does not, so partly transparent
        // pixels are divided back out with rounding: a = 128, r = 64 gives (64*255 + 64) / 128 =
        // 128. Alpha 0 is left as stored, which also avoids dividing by zero, and alpha 255 needs
        // no change.
        if (a != 0 && a != 255) {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
        }
        out[4 * x] = static_cast<uint8_t>(r);
        out[4 * x + 1] = static_cast<uint8_t>(g);
        out[4 * x + 2] = static_cast<uint8_t>(b);
        out[4 * x + 3] = static_cast<uint8_t>(a);
    }
}

} // namespace

// Checks the surface and scans every pixel to pick a colour type. It then streams the rows through
// the Up filter and deflate into IDAT chunks placed between IHDR and IEND. Any failure after the
// file is opened deletes the partial file.
bool WritePagePng(cairo_surface_t* image, const std::string& path, std::string& error)
{
    if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) {
        error = "not an image";
        return false;
    }
    // Cairo requires a flush before its pixel memory is read directly, so that pending drawing is
    // in the buffer.
    cairo_surface_flush(image);
    cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        error = "unsupported pixel format";
        return false;
    }
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || width <= 0 || height <= 0) {
        error = "empty image";
        return false;
    }
    // Rows are addressed by stride, which may be wider than width * 4 bytes.
    auto row = [&](int y) { return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride); };

    // The smallest colour type that keeps every pixel.
    const bool hasAlpha = format == CAIRO_FORMAT_ARGB32;
    // RGB24 pixels keep opaque true because their top byte is never looked at. The scan stops
    // early once both flags are false, since a non-opaque image is written as RGBA whatever its
    // colours. An opaque image has to be scanned to the end.
    bool opaque = true, grey = true;
    for (int y = 0; y < height && (opaque || grey); ++y) {
        const uint32_t* pixels = row(y);
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[x];
            if (hasAlpha && (p >> 24) != 0xFF)
                opaque = false;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r != g || g != b)
                grey = false;
        }
    }
    // Transparency wins over greyness: an image with grey pixels and some alpha still becomes
    // RGBA. For example, a 1000-pixel-wide opaque colour page gives 3 bytes per pixel and 3000 row
    // bytes.
    const uint8_t colour = !opaque ? kColourRgba : grey ? kColourGrey : kColourRgb;
    const size_t bytesPerPixel = colour == kColourGrey ? 1 : colour == kColourRgb ? 3 : 4;
    const size_t rowBytes = bytesPerPixel * static_cast<size_t>(width);

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    uint8_t header[13];
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = 8; // bits per sample
    header[9] = colour;
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, no interlace
    bool ok = std::fwrite(kSignature, 1, sizeof kSignature, file.get()) == sizeof kSignature
        && WriteChunk(file.get(), "IHDR", header, sizeof header);

    // Level Z_BEST_SPEED, with a 15-bit window and memory level 8, gives the zlib-wrapped deflate
    // stream that IDAT data must carry.
    z_stream stream{};
    if (ok && deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        ok = false;
    // previous starts as zeros, so the first row's Up filter leaves its bytes unchanged. filtered
    // has one extra leading byte for the filter type.
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes), filtered(rowBytes + 1);
    std::vector<uint8_t> out(kChunkBytes);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Sends the buffered output as one IDAT chunk when the buffer is full, or at the end when all
    // is true, then rearms deflate with the emptied buffer. A partly filled buffer is kept while
    // rows are still coming, so all chunks but the last are kChunkBytes long.
    auto drain = [&](bool all) {
        size_t held = out.size() - stream.avail_out;
        if (held == 0 || (!all && stream.avail_out != 0))
            return true;
        if (!WriteChunk(file.get(), "IDAT", out.data(), held))
            return false;
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        return true;
    };
    for (int y = 0; ok && y < height; ++y) {
        ConvertRow(row(y), width, hasAlpha, colour, current.data());
        // Up: a page's rows mostly repeat the one above, so most bytes become 0.
        filtered[0] = kFilterUp;
        for (size_t i = 0; i < rowBytes; ++i)
            filtered[i + 1] = static_cast<uint8_t>(current[i] - previous[i]);
        // After the swap, previous holds the row just converted, ready for the next pass. The old
        // buffer is overwritten in full by the next ConvertRow.
        current.swap(previous);
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        // deflate can fill the output buffer before it has taken the whole row, so it is called
        // again after each drain until the row is consumed.
        while (ok && stream.avail_in > 0) {
            if (deflate(&stream, Z_NO_FLUSH) != Z_OK)
                ok = false;
            if (ok)
                ok = drain(false);
        }
    }
    int status = Z_OK;
    // With Z_FINISH, deflate returns Z_OK while output is still pending and Z_STREAM_END once the
    // stream trailer is out. The last, partly filled buffer is written only then.
    while (ok && status == Z_OK) {
        status = deflate(&stream, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END)
            ok = false;
        if (ok)
            ok = drain(status == Z_STREAM_END);
    }
    deflateEnd(&stream);
    ok = ok && WriteChunk(file.get(), "IEND", nullptr, 0);
    // Closed by hand rather than by the deleter, so that fclose's result, which can report delayed
    // write errors, counts toward ok.
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0)
        ok = false;
    if (!ok) {
        error = "cannot write the image";
        // The half-written file is removed, so no broken PNG is left at path.
        std::remove(path.c_str());
    }
    return ok;
}

} // namespace mtdtool
