/*
 * Reads each pixel through the canvas's own shifts, so any layout hashes alike and opaque bits are
 * masked off.
 */
#include "render/frame_hash.h"

uint64_t FrameHash(const Canvas& frame) {
    const PixelLayout& l = frame.layout();
    uint64_t hash = 14695981039346656037ull;
    const Pixel* p = frame.data();
    for (size_t i = 0, n = size_t(frame.width()) * frame.height(); i < n; ++i) {
        const Pixel rgb = ((p[i] >> l.redShift) & 255) << 16 | ((p[i] >> l.greenShift) & 255) << 8 |
                          ((p[i] >> l.blueShift) & 255);
        // Blue goes in first, then green, then red: byte 0 of 0xRRGGBB is blue.
        for (int byte = 0; byte < 3; ++byte) {
            hash ^= (rgb >> (8 * byte)) & 255;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}
