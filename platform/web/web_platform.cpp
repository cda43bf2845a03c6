// The browser platform: the game compiled to WebAssembly, driven by the page (orbit.js).
// The page owns time and input: it feeds key events in, calls one frame at a time at each
// frame's deadline, and puts the pixels the rasteriser drew on its canvas. Nothing here
// waits or blocks; the rules are the same functions the desktop runs.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "levels/level_file.h"
#include "levels/stream.h"
#include "platform/drawing_platform.h"
#include "render/frame_hash.h"
#include "platform/keyboard.h"

namespace {

// Pixels as a canvas's ImageData holds them: bytes R, G, B, A in memory order.
constexpr PixelLayout kImageDataLayout{0, 8, 16, 0xFF000000u};

class WebPlatform : public DrawingPlatform {
  public:
    void OpenWindow(int width, int height) override {
        MakeBackBuffer(width, height, kImageDataLayout);
    }
    // The page has waited for the deadline already; presenting is handing the pixels over.
    void Flip() override {
        frame = &buffer_->Settled();
        changedAll = buffer_->TakeChanges(changes);
        if (hashing) lastHash = FrameHash(*frame);
    }
    bool KeyDown(int code) override { return keys.Held(code); }
    int KeyHits(int code) override { return keys.TakePresses(code); }

    KeyboardState keys;
    const Canvas* frame = nullptr;  // the frame last presented
    bool changedAll = true;         // since the frame before it: everything, or `changes`
    std::vector<PixelBox> changes;
    bool hashing = false;
    uint64_t lastHash = 0;
};

// The level files as the page fetched them: their bytes, or why they could not be had.
class FetchedLevelFiles : public LevelFiles {
  public:
    std::map<std::string, std::vector<uint8_t>> bytes;
    std::map<std::string, std::string> errors;

    std::unique_ptr<ByteStream> Open(const std::string& name) override {
        if (auto e = errors.find(name); e != errors.end()) throw LevelOpenError(name, e->second);
        auto it = bytes.find(name);
        if (it == bytes.end()) throw LevelOpenError(name, "No such file or directory");
        return std::make_unique<MemoryStream>(it->second);
    }
};

struct Session {
    GameState state;
    WebPlatform platform;
    LiveInput keyboard;
};

FetchedLevelFiles files;
std::unique_ptr<Session> session;
std::string message;  // the text of the error that stopped the game, if one did
char hashText[17];

// Runs a step of the game; errors the desktop would print become the page's message.
template <typename F>
int Guarded(F step) {
    try {
        return step();
    } catch (const std::exception& e) {
        message = e.what();
        return -1;
    }
}

}  // namespace

extern "C" {

// The page hands over each level file before the game starts.
EMSCRIPTEN_KEEPALIVE void orbit_set_level(int level, const uint8_t* data, int size) {
    files.errors.erase(std::to_string(level));
    files.bytes[std::to_string(level)].assign(data, data + size);
}
EMSCRIPTEN_KEEPALIVE void orbit_set_level_error(int level, const char* reason) {
    files.bytes.erase(std::to_string(level));
    files.errors[std::to_string(level)] = reason;
}

// The most bytes of a level file the game can read: the page reads no further.
EMSCRIPTEN_KEEPALIVE int orbit_largest_level_file() {
    return static_cast<int>(kLargestLevelFile);
}

// A new game: opens the window and loads level 1. 0, or -1 with orbit_message() set.
EMSCRIPTEN_KEEPALIVE int orbit_start() {
    session = std::make_unique<Session>();
    message.clear();
    return Guarded([] {
        StartGame(session->state, session->platform, files);
        return 0;
    });
}

// One frame up to its presenting; returns how it ended (the Ending's value, 0 for none) or
// -1 with orbit_message() set.
EMSCRIPTEN_KEEPALIVE int orbit_frame() {
    return Guarded([] {
        return static_cast<int>(
            StepFrame(session->state, session->platform, files, session->keyboard));
    });
}

// Presents the frame and clears for the next; 1 when Esc ends the game.
EMSCRIPTEN_KEEPALIVE int orbit_present() {
    return EndFrame(session->platform) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* orbit_message() {
    return message.c_str();
}

// The frame last presented, 640 x 640 RGBA, and the boxes that changed since the one before
// (x0, y0, x1, y1 each, inclusive); a count of -1 means all of it.
EMSCRIPTEN_KEEPALIVE const Pixel* orbit_pixels() {
    return session->platform.frame ? session->platform.frame->data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int orbit_change_count() {
    return session->platform.changedAll ? -1 : static_cast<int>(session->platform.changes.size());
}
EMSCRIPTEN_KEEPALIVE const int* orbit_changes() {
    return reinterpret_cast<const int*>(session->platform.changes.data());
}

// Keys as the page sees them, by the game's codes; a change of focus or visibility.
EMSCRIPTEN_KEEPALIVE void orbit_key(int code, int down, int repeat) {
    if (!session) return;
    if (down)
        session->platform.keys.KeyPressed(code, repeat != 0);
    else
        session->platform.keys.KeyReleased(code);
}
EMSCRIPTEN_KEEPALIVE void orbit_focus_changed() {
    if (session) session->platform.keys.FocusChanged();
}

// Fingerprints of presented frames, for the tests that compare platforms.
EMSCRIPTEN_KEEPALIVE void orbit_hashing(int on) {
    session->platform.hashing = on != 0;
}
EMSCRIPTEN_KEEPALIVE const char* orbit_frame_hash() {
    static const char digits[] = "0123456789abcdef";
    const uint64_t h = session->platform.lastHash;
    for (int i = 0; i < 16; ++i) hashText[i] = digits[(h >> (60 - 4 * i)) & 15];
    hashText[16] = 0;
    return hashText;
}

// The player's position as the rules compute it, to compare the maths libraries of builds.
EMSCRIPTEN_KEEPALIVE int orbit_position(float angle, int radius, int axis) {
    const Point p = PlayerPosition(angle, radius);
    return axis == 0 ? p.x : p.y;
}

}  // extern "C"
