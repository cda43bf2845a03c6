/*
 * Reads, writes and decodes the level file format. ReadLevel takes the two one-byte counts from a
 * ByteStream, then each entry's X and Y, and marks every entry after the coins as an obstacle.
 * EncodeLevel writes the same layout back. DecodeLevel runs ReadLevel over bytes in memory and
 * turns a short read into a LevelFileError.
 */
#include "levels/level_file.h"

#include <string>

Level ReadLevel(ByteStream& in) {
    Level level;
    const int coins = in.ReadByte();
    const int obstacles = in.ReadByte();
    level.Coins = coins;
    level.Objects.reserve(static_cast<size_t>(coins + obstacles));
    for (int i = 0; i < coins + obstacles; ++i) {
        TCoin object;
        object.X = in.ReadShort();
        object.Y = in.ReadShort();
        // The file stores no kind per entry: an entry's place, before or after the first `coins`
        // entries, is what makes it a coin or an obstacle.
        object.Obstacle = i < coins ? 0 : 1;
        level.Objects.push_back(object);
    }
    return level;
}

std::vector<uint8_t> EncodeLevel(const Level& level) {
    const size_t coins = static_cast<size_t>(level.Coins);
    std::vector<uint8_t> out;
    out.reserve(LevelFileSize(coins, level.Objects.size() - coins));
    out.push_back(static_cast<uint8_t>(coins));
    out.push_back(static_cast<uint8_t>(level.Objects.size() - coins));
    for (const TCoin& o : level.Objects)
        for (int32_t v : {o.X, o.Y}) {
            // Low byte first, matching ReadShort.
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
    return out;
}

Level DecodeLevel(const std::vector<uint8_t>& bytes, size_t* trailing) {
    MemoryStream in(bytes);
    try {
        Level level = ReadLevel(in);
        if (trailing)
            *trailing = bytes.size() - LevelFileSize(static_cast<size_t>(level.Coins),
                                                     level.Objects.size() - level.Coins);
        return level;
    } catch (const ReadError&) {
        // With fewer than two bytes the counts themselves are missing, so 2 is named; otherwise,
        // say counts 1 and 0 followed by three more bytes, that is 5 bytes against
        // LevelFileSize(1, 0) = 6.
        const size_t need = bytes.size() < 2 ? 2 : LevelFileSize(bytes[0], bytes[1]);
        throw LevelFileError("ends after " + std::to_string(bytes.size()) +
                             " bytes; its counts need " + std::to_string(need));
    }
}
