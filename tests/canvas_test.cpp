#include "render/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/back_buffer.h"

namespace {

const Pixel kInk = 0xABCDEF;

// The canvas as rows of '#' (ink) and '.' (anything else).
std::vector<std::string> Mask(const Canvas& c) {
    std::vector<std::string> rows;
    for (int y = 0; y < c.height(); ++y) {
        std::string row;
        for (int x = 0; x < c.width(); ++x) row += c.At(x, y) == kInk ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(Canvas, FillsExactlyThePixelsWhoseCentresAreInside) {
    struct Case {
        const char* name;
        bool oval;
        float l, t, w, h;
        std::vector<std::string> mask;
    };
    const Case cases[] = {
        {"circle of radius 2",
         true,
         0,
         0,
         4,
         4,
         {".##...", "####..", "####..", ".##...", "......"}},
        {"ellipse 7 x 3, cut at the right edge",
         true,
         0,
         1,
         7,
         3,
         {"......", ".#####", "######", ".#####", "......"}},
        {"box", false, 1, 1, 2, 3, {"......", ".##...", ".##...", ".##...", "......"}},
        {"box edges between pixel centres",
         false,
         0.6f,
         0.6f,
         1.0f,
         1.0f,
         {"......", ".#....", "......", "......", "......"}},
        {"empty box", false, 2, 2, 0, 3, {"......", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(6, 5);
        if (c.oval)
            canvas.FillOval(c.l, c.t, c.w, c.h, kInk);
        else
            canvas.FillRect(c.l, c.t, c.w, c.h, kInk);
        EXPECT_EQ(Mask(canvas), c.mask);
    }
}

TEST(Canvas, ShapesAreClippedWhateverTheirCoordinates) {
    Canvas canvas(640, 640);
    // A coin at x = 65530 lies far outside: nothing is drawn, nothing breaks.
    canvas.FillOval(65520, 310, 20, 20, kInk);
    canvas.FillRect(65520, 65520, 20, 20, kInk);
    canvas.FillOval(-1e30f, -1e30f, 1e30f, 20, kInk);
    canvas.FillRect(-1e30f, 0, 1e31f, 0.5f, kInk);  // no pixel centre inside vertically
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_NE(canvas.At(x, y), kInk) << x << "," << y;
    // A coin at x = 5 reaches past the left edge and is cut there.
    canvas.FillOval(-5, 310, 20, 20, kInk);
    EXPECT_EQ(canvas.At(0, 320), kInk);
    EXPECT_EQ(canvas.At(14, 320), kInk);
    EXPECT_NE(canvas.At(15, 320), kInk);
    EXPECT_NE(canvas.At(0, 310), kInk);
    // A box over the bottom-right corner.
    canvas.FillRect(630, 630, 20, 20, kInk);
    EXPECT_EQ(canvas.At(639, 639), kInk);
    EXPECT_NE(canvas.At(629, 639), kInk);
}

TEST(Canvas, ArenaCoversItsDiscAndNoCorner) {
    Canvas canvas(640, 640);
    canvas.Fill(0xFFFFFF);
    canvas.FillOval(10, 10, 620, 620, kInk);
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 639}, {639, 639}, {100, 100}})
        EXPECT_EQ(canvas.At(x, y), 0xFFFFFFu) << x << "," << y;
    for (auto [x, y] : {std::pair{320, 320}, {10, 319}, {629, 320}, {320, 10}, {320, 629}})
        EXPECT_EQ(canvas.At(x, y), kInk) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 320}, {630, 320}, {320, 9}, {320, 630}})
        EXPECT_NE(canvas.At(x, y), kInk) << x << "," << y;
    // Every filled pixel's centre is inside the circle, and every centre inside is filled.
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x) {
            const double dx = x + 0.5 - 320, dy = y + 0.5 - 320;
            ASSERT_EQ(canvas.At(x, y) == kInk, dx * dx + dy * dy <= 310.0 * 310.0) << x << "," << y;
        }
}

TEST(Canvas, CopiesIntoWindowMemoryWithItsPitchAndLayout) {
    std::vector<Pixel> memory(8 * 4, 0x11111111);
    Canvas canvas(5, 4, PixelLayout{0, 8, 16});
    canvas.Fill(canvas.Colour(255, 0, 0));
    canvas.CopyBoxTo(memory.data(), 8, {0, 0, 4, 3});
    EXPECT_EQ(memory[0], 0x000000FFu);  // red in the low byte in this layout
    EXPECT_EQ(memory[4], 0x000000FFu);
    EXPECT_EQ(memory[5], 0x11111111u);  // past the width, within the pitch: untouched
    EXPECT_EQ(memory[3 * 8 + 4], 0x000000FFu);
}

// The back buffer puts back only what was drawn over its backdrop when a frame repeats it,
// and reports only the areas that changed. Frames of random shapes, with the backdrop kept,
// changed or skipped now and then, must give the same pixels as a canvas that paints every
// fill in full, in memory and in a window that is sent only the changes.
TEST(BackBuffer, RepeatedBackdropsGiveTheSamePixelsAsFullFills) {
    constexpr int kW = 64, kH = 48;
    BackBuffer fast(kW, kH);
    Canvas full(kW, kH);
    unsigned seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    const Pixel white = 0xFFFFFF, black = 0x000000;
    std::vector<Pixel> window(kW * kH, 0x123456);
    for (int frame = 0; frame < 400; ++frame) {
        SCOPED_TRACE(frame);
        const int what = next(10);
        const Pixel clear = what == 0 ? black : white;
        if (what != 1) {  // now and then a frame is drawn without a fill first
            fast.Clear(clear);
            full.Fill(clear);
        }
        const bool otherBackdrop = what == 2;
        auto both = [&](auto draw) {
            draw(fast);
            draw(full);
        };
        both([&](auto& c) {
            if (otherBackdrop)
                c.FillRect(3, 3, 20, 20, black);
            else
                c.FillOval(2, 2, 60, 44, black);
        });
        for (int i = next(6); i > 0; --i) {
            const float x = float(next(kW + 40) - 20), y = float(next(kH + 40) - 20);
            const float w = float(next(30)), h = float(next(30));
            const Pixel colour = Pixel(next(3)) * 0x7F7F00u;
            const bool oval = next(2) == 0;
            both([&](auto& c) {
                if (oval)
                    c.FillOval(x, y, w, h, colour);
                else
                    c.FillRect(x, y, w, h, colour);
            });
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_EQ(fast.At(x, y), full.At(x, y)) << x << "," << y;
        // A window that is sent only the changed areas shows the same picture.
        std::vector<PixelBox> areas;
        if (fast.TakeChanges(areas)) areas = {{0, 0, kW - 1, kH - 1}};
        for (const PixelBox& b : areas)
            for (int y = b.y0; y <= b.y1; ++y)
                for (int x = b.x0; x <= b.x1; ++x) window[y * kW + x] = fast.At(x, y);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) ASSERT_EQ(window[y * kW + x], full.At(x, y));
    }
    const Canvas& settled = fast.Settled();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(settled.data()[y * kW + x], full.At(x, y));
}

// A window's first frame is sent whole and its backdrop is not copied aside; the frame that
// lays the same backdrop again is sent whole too and keeps it; from then on a frame puts back
// and sends only what was drawn over it: here a small square moving by a pixel a frame.
TEST(BackBuffer, ABackdropIsKeptFromItsSecondFrameAndThenOnlyChangesAreSent) {
    constexpr int kSize = 64;
    BackBuffer buffer(kSize, kSize);
    const Pixel white = 0xFFFFFF, black = 0x000000, yellow = 0xFFFF00;
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        buffer.Clear(white);
        buffer.FillOval(2, 2, 60, 60, black);
        buffer.FillRect(float(20 + frame), 20, 4, 4, yellow);
        std::vector<PixelBox> areas;
        const bool whole = buffer.TakeChanges(areas);
        EXPECT_EQ(whole, frame < 2);
        int pixels = 0;
        for (const PixelBox& b : areas) pixels += (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
        if (!whole) {
            EXPECT_EQ(pixels, 2 * 16);  // the square where it was, and where it is
        }
        const Canvas& shown = buffer.Settled();
        EXPECT_EQ(shown.At(20 + frame, 20), yellow);
        EXPECT_EQ(shown.At(19 + frame, 20), black);
        EXPECT_EQ(shown.At(0, 0), white);
    }
}

// A frame of the game with dozens of objects: each frame clears, lays the arena again and
// draws about forty small shapes at new places, so the areas to put back and to send number
// far more than a few dozen. A window that is sent only the reported changes must still show
// every frame exactly.
TEST(BackBuffer, AWindowSentOnlyTheChangesOfABusyFrameShowsIt) {
    constexpr int kSize = 320;
    BackBuffer buffer(kSize, kSize);
    const Pixel white = 0xFFFFFF, black = 0x000000, yellow = 0xFFFF00;
    std::vector<Pixel> window(kSize * kSize, 0x123456);
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        buffer.Clear(white);
        buffer.FillOval(5, 5, 310, 310, black);
        for (int i = 0; i < 40; ++i) {  // a grid of coins, moved by a few pixels each frame
            const float x = float(20 + (i % 8) * 36 + frame * 3), y = float(20 + (i / 8) * 56);
            buffer.FillOval(x, y, 10, 10, yellow);
        }
        std::vector<PixelBox> areas;
        if (buffer.TakeChanges(areas)) areas = {{0, 0, kSize - 1, kSize - 1}};
        const Canvas& shown = buffer.Settled();
        for (const PixelBox& b : areas) shown.CopyBoxTo(window.data(), kSize, b);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                ASSERT_EQ(window[y * kSize + x], shown.At(x, y)) << x << "," << y;
    }
}

}  // namespace
