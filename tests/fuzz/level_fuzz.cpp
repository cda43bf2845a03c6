// Feeds arbitrary bytes to the level loader as both level files, then plays a few hundred
// frames of whatever loaded, with keys taken from the same bytes, drawing every frame.
// The loader may only succeed or raise its read error; nothing may crash or leak.
#include <cstddef>
#include <cstdint>

#include "game/game.h"
#include "levels/memory_files.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The objects are the same in every frame, so a few frames draw them all; the others
    // only move the player and test contact, which keeps the fuzzer quick.
    static HeadlessPlatform drawing(true), counting(false);
    drawing.keys = counting.keys = KeyboardState();

    MemoryLevelFiles files;
    files.files["1"].assign(data, data + size);
    // Level 2 is the same bytes less the first two, so both files differ.
    files.files["2"].assign(data + (size > 2 ? 2 : size), data + size);

    GameState state;
    HeldInput input;
    try {
        StartGame(state, drawing, files);
        for (int frame = 0; frame < 300; ++frame) {
            HeadlessPlatform& platform = frame < 3 || frame % 64 == 0 ? drawing : counting;
            const uint8_t keys = size > 0 ? data[frame % size] : 0;
            input.keys = {(keys & 1) != 0, (keys & 2) != 0};
            if (StepFrame(state, platform, files, input) != Ending::None) break;
        }
    } catch (const ReadError&) {
        // A short level file: the game's own error, which the entry reports.
    }
    return 0;
}
