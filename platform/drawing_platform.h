#pragma once

#include <optional>

#include "game/platform.h"
#include "render/back_buffer.h"

// The drawing half of a platform, shared by every window and the headless platform: the
// colour state and the game's fills, drawn by the one rasteriser into a back buffer.
class DrawingPlatform : public Platform {
  public:
    void SetClsColor(int red, int green, int blue) override { cls_ = {red, green, blue}; }
    void SetColor(int red, int green, int blue) override { colour_ = {red, green, blue}; }
    void DrawOval(float left, float top, float width, float height) override {
        if (buffer_) buffer_->FillOval(left, top, width, height, Packed(colour_));
    }
    void DrawRect(float left, float top, float width, float height) override {
        if (buffer_) buffer_->FillRect(left, top, width, height, Packed(colour_));
    }
    void Cls() override {
        if (buffer_) buffer_->Clear(Packed(cls_));
    }

    // The back buffer; there is one once the window is open (and, headless, while drawing).
    BackBuffer& canvas() { return *buffer_; }

  protected:
    // Makes the back buffer of a window that has just opened: it starts black. A platform
    // that opens windows again and again (tests, fuzzers) keeps the one it has.
    void MakeBackBuffer(int width, int height, PixelLayout layout = {}) {
        if (!buffer_ || buffer_->width() != width || buffer_->height() != height ||
            buffer_->layout() != layout)
            buffer_.emplace(width, height, layout);
        buffer_->Clear(buffer_->Colour(0, 0, 0));
    }

    std::optional<BackBuffer> buffer_;

  private:
    struct Colour {
        int red = 0, green = 0, blue = 0;
    };
    Pixel Packed(Colour c) const { return buffer_->Colour(c.red, c.green, c.blue); }
    Colour cls_;
    Colour colour_;
};
