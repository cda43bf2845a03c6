#include "platform/headless.h"

#include <stdexcept>

void HeadlessPlatform::OpenWindow(int, int) {
    if (!windowError.empty()) throw std::runtime_error(windowError);
    windowOpen = true;
    canvas.Fill(canvas.Colour(0, 0, 0));  // a new window starts black
}

void HeadlessPlatform::SetClsColor(int red, int green, int blue) {
    Record(Call::SetClsColor, float(red), float(green), float(blue));
    cls_ = canvas.Colour(red, green, blue);
}

void HeadlessPlatform::SetColor(int red, int green, int blue) {
    Record(Call::SetColor, float(red), float(green), float(blue));
    colour_ = canvas.Colour(red, green, blue);
}

void HeadlessPlatform::DrawOval(float left, float top, float width, float height) {
    Record(Call::Oval, left, top, width, height);
    if (draw_) canvas.FillOval(left, top, width, height, colour_);
}

void HeadlessPlatform::DrawRect(float left, float top, float width, float height) {
    Record(Call::Rect, left, top, width, height);
    if (draw_) canvas.FillRect(left, top, width, height, colour_);
}

void HeadlessPlatform::Cls() {
    Record(Call::Cls);
    if (draw_) canvas.Fill(cls_);
}

void HeadlessPlatform::Flip() {
    Record(Call::Flip);
    ++flips;
    if (keepShown) {
        shown.resize(size_t(canvas.width()) * canvas.height());
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                shown[size_t(y) * canvas.width() + x] = canvas.At(x, y);
    }
    if (onFlip) onFlip(*this);
}

bool HeadlessPlatform::KeyDown(int code) {
    if (onKeyQuery) onKeyQuery(*this);
    return keys.Held(code);
}

int HeadlessPlatform::KeyHits(int code) {
    if (onKeyQuery) onKeyQuery(*this);
    return keys.TakePresses(code);
}
