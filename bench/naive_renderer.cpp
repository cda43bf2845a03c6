// The comparison: the game's scene as a straightforward SDL2 program would draw it, with
// SDL_Renderer and ovals made of triangle fans, paced with SDL_Delay to 60 frames per
// second. It shows the level file given to it for the given number of frames, then exits.
// It shares only the game's numbers (game/constants.h), none of its code.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/constants.h"

namespace {

// Each channel is narrowed to Uint8, and alpha is always fully opaque.
SDL_Color Colour(Rgb c) {
    return {Uint8(c.red), Uint8(c.green), Uint8(c.blue), 255};
}

// Draws the oval as a triangle fan that is rebuilt on every call. Vertex 0 is the centre, followed
// by 65 rim vertices, giving 64 triangles and 192 indices. No texture is used, so the texture
// coordinates stay zero.
void FillOval(SDL_Renderer* r, float left, float top, float w, float h, SDL_Color c) {
    constexpr int kSegments = 64;
    const float cx = left + w / 2, cy = top + h / 2;
    std::vector<SDL_Vertex> v;
    std::vector<int> index;
    v.push_back({{cx, cy}, c, {0, 0}});
    // The loop runs to i == kSegments so the last rim vertex repeats the angle of the first one
    // and closes the ring.
    for (int i = 0; i <= kSegments; ++i) {
        const float a = 2.0f * float(M_PI) * i / kSegments;
        v.push_back({{cx + std::cos(a) * w / 2, cy + std::sin(a) * h / 2}, c, {0, 0}});
        // Rim vertex i sits at index i + 1. For i = 1 the triangle is (0, 1, 2): the centre, the
        // rim at angle 0, and the rim at angle 2π/64.
        if (i > 0) index.insert(index.end(), {0, i, i + 1});
    }
    SDL_RenderGeometry(r, nullptr, v.data(), int(v.size()), index.data(), int(index.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: naive-renderer LEVEL_FILE FRAMES\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    const int frames = std::stoi(argv[2]);
    struct Obj {
        int x, y;
        bool obstacle;
    };
    std::vector<Obj> objects;
    // Level bytes: b[0] coins, b[1] obstacles, then four bytes per object (x, then y, each 16-bit
    // little-endian). Objects from index b[0] on are obstacles. The loop stops early when the file
    // is shorter than its counts claim; for example, counts {1, 1} need 10 bytes for both objects.
    for (size_t i = 0; b.size() >= 2 && i < size_t(b[0]) + b[1] && 2 + 4 * i + 3 < b.size(); ++i)
        objects.push_back(
            {b[2 + 4 * i] | b[3 + 4 * i] << 8, b[4 + 4 * i] | b[5 + 4 * i] << 8, i >= b[0]});

    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("naive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWindowSize, kWindowSize, SDL_WINDOW_SHOWN);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
    // The angle is in degrees. The player circles at kStartRadius while the speed drops every
    // frame, and no key is read.
    float angle = 0, speed = kStartSpeed;
    Uint64 next = SDL_GetTicks64();
    for (int f = 0; f < frames; ++f) {
        SDL_Event e;
        // Events are drained so the window keeps responding, but none of them is acted on.
        while (SDL_PollEvent(&e)) {
        }
        const SDL_Color background = Colour(kBackgroundColour);
        SDL_SetRenderDrawColor(r, background.r, background.g, background.b, 255);
        SDL_RenderClear(r);
        FillOval(r, kArenaLeft, kArenaLeft, kArenaSize, kArenaSize, Colour(kArenaColour));
        angle += speed;
        speed -= kSpeedLoss;
        const int px = int(kCentre + std::cos(angle * M_PI / 180) * kStartRadius);
        const int py = int(kCentre + std::sin(angle * M_PI / 180) * kStartRadius);
        constexpr int kPlayerHalf = kPlayerSize / 2, kObjectHalf = kObjectSize / 2;
        FillOval(r, px - kPlayerHalf, py - kPlayerHalf, kPlayerSize, kPlayerSize,
                 Colour(kPlayerColour));
        for (const Obj& o : objects) {
            if (o.obstacle) {
                const SDL_Color red = Colour(kObstacleColour);
                SDL_SetRenderDrawColor(r, red.r, red.g, red.b, 255);
                const SDL_FRect box{float(o.x - kObjectHalf), float(o.y - kObjectHalf), kObjectSize,
                                    kObjectSize};
                SDL_RenderFillRectF(r, &box);
            } else {
                FillOval(r, o.x - kObjectHalf, o.y - kObjectHalf, kObjectSize, kObjectSize,
                         Colour(kCoinColour));
            }
        }
        // At 60 frames per second, 1000 / 60 is 16 in integer division. Adding 1 on two of every
        // three frames gives 16 + 17 + 17 = 50 ms per 3 frames.
        next += 1000 / kFramesPerSecond + (f % 3 != 0);
        const Uint64 now = SDL_GetTicks64();
        if (next > now)
            SDL_Delay(Uint32(next - now));
        else
            next = now;
        SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
