/*
 * Builds the level file's integers on the virtual Read: ReadExactly turns any short read into
 * ReadError, ReadShort joins two bytes little-endian, and MemoryStream copies from its held bytes
 * while advancing pos_.
 */
#include "levels/stream.h"

#include <algorithm>
#include <cstring>

void ByteStream::ReadExactly(uint8_t* out, size_t size) {
    if (Read(out, size) != size) throw ReadError();
}

uint8_t ByteStream::ReadByte() {
    uint8_t b = 0;
    ReadExactly(&b, 1);
    return b;
}

uint16_t ByteStream::ReadShort() {
    uint8_t b[2] = {0, 0};
    ReadExactly(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

size_t MemoryStream::Read(uint8_t* out, size_t size) {
    const size_t n = std::min(size, bytes_.size() - pos_);
    if (n > 0) std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}
