// Draws the game's icon with the game's own rasteriser: the arena, the player on its orbit,
// a coin and an obstacle, on a transparent background. Usage: make-icon SIZE OUT.png
#include <cstdio>
#include <string>

#include "tools/files.h"
#include "tools/png.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icon SIZE OUT.png\n");
        return 2;
    }
    const int size = std::stoi(argv[1]);
    const float s = size / 64.0f;  // drawn on a 64-pixel grid, scaled
    Canvas canvas(size, size);
    const Pixel clear = canvas.Colour(1, 2, 3);  // never drawn: becomes transparent
    canvas.Fill(clear);
    canvas.FillOval(1 * s, 1 * s, 62 * s, 62 * s, canvas.Colour(0, 0, 0));
    canvas.FillOval(38 * s, 26 * s, 12 * s, 12 * s, canvas.Colour(255, 255, 255));
    canvas.FillOval(14 * s, 14 * s, 10 * s, 10 * s, canvas.Colour(255, 255, 0));
    canvas.FillOval(16 * s, 42 * s, 8 * s, 8 * s, canvas.Colour(255, 255, 0));
    canvas.FillRect(40 * s, 44 * s, 9 * s, 9 * s, canvas.Colour(255, 0, 0));

    const std::string png = EncodePng(canvas, clear);
    std::string error = "cannot encode the picture";
    if (png.empty() || !WriteFileAtomically(argv[2], png, error)) {
        std::fprintf(stderr, "make-icon: cannot write %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
