/*
 * Turns a canvas into PNG file bytes with libpng's simplified write API. Each pixel is split into
 * 8-bit red, green and blue by the layout's shifts, plus an alpha byte of 0 or 255 when a
 * transparent colour is given. libpng is called twice: first to learn the size, then to fill a
 * string of that size.
 */
#include "tools/png.h"

#include <png.h>

#include <vector>

std::string EncodePng(const Canvas& canvas, std::optional<Pixel> transparent) {
    const PixelLayout& l = canvas.layout();
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(canvas.width()) * canvas.height() * (transparent ? 4 : 3));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const Pixel p = canvas.At(x, y);
            bytes.insert(bytes.end(), {uint8_t(p >> l.redShift), uint8_t(p >> l.greenShift),
                                       uint8_t(p >> l.blueShift)});
            if (transparent) bytes.push_back(p == *transparent ? 0 : 255);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = transparent ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer asks only for the encoded size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, bytes.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}
