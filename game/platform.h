#pragma once

// What the game needs of the machine: a window with a back buffer, 2D fills, a paced page
// flip and the keyboard. The SDL2 window and the headless test platform both provide it.
class Platform {
  public:
    virtual ~Platform() = default;

    // Opens the 640 x 640 window; throws std::runtime_error when there is none to be had.
    virtual void OpenWindow(int width, int height) = 0;

    virtual void SetClsColor(int red, int green, int blue) = 0;
    virtual void SetColor(int red, int green, int blue) = 0;
    // Fills the ellipse inscribed in the box (left, top, width, height).
    virtual void DrawOval(float left, float top, float width, float height) = 0;
    virtual void DrawRect(float left, float top, float width, float height) = 0;
    virtual void Cls() = 0;
    // Presents the back buffer, paced to 60 frames per second.
    virtual void Flip() = 0;

    // Key queries take in the window's pending events first. Codes: A 65, S 83, Esc 27.
    virtual bool KeyDown(int code) = 0;
    // Presses of the key since the last time it was asked; asking resets the count.
    virtual int KeyHits(int code) = 0;
};
