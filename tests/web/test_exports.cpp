// The browser's test build only (build-web/test/, never the players' page): what the tests
// compare with the desktop build, from the page's own game. The fingerprint of the frame last
// presented, and the fingerprints of the player's positions through a level, as the desktop's
// frame-hashes prints them.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "platform/web/web_platform.h"
#include "render/frame_hash.h"
#include "tests/positions.h"

extern "C" {

// 16 hex digits, as frame-hashes prints them; empty before the first frame.
EMSCRIPTEN_KEEPALIVE const char* orbit_frame_hash() {
    static char text[17];
    const Canvas* frame = PresentedFrame();
    if (!frame) return "";
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(FrameHash(*frame)));
    return text;
}

// frame-hashes --positions START, computed by this build's maths.
EMSCRIPTEN_KEEPALIVE const char* orbit_positions(float start) {
    static std::string text;
    text = PositionFingerprints(start);
    return text.c_str();
}

}  // extern "C"
