// The comparison: the game's scene as a straightforward SDL2 program would draw it, with
// SDL_Renderer and ovals made of triangle fans, paced with SDL_Delay to 60 frames per
// second. It shows the level file given to it for the given number of frames, then exits.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void FillOval(SDL_Renderer* r, float left, float top, float w, float h, SDL_Color c) {
    constexpr int kSegments = 64;
    const float cx = left + w / 2, cy = top + h / 2;
    std::vector<SDL_Vertex> v;
    std::vector<int> index;
    v.push_back({{cx, cy}, c, {0, 0}});
    for (int i = 0; i <= kSegments; ++i) {
        const float a = 2.0f * float(M_PI) * i / kSegments;
        v.push_back({{cx + std::cos(a) * w / 2, cy + std::sin(a) * h / 2}, c, {0, 0}});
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
    for (size_t i = 0; b.size() >= 2 && i < size_t(b[0]) + b[1] && 2 + 4 * i + 3 < b.size(); ++i)
        objects.push_back(
            {b[2 + 4 * i] | b[3 + 4 * i] << 8, b[4 + 4 * i] | b[5 + 4 * i] << 8, i >= b[0]});

    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("naive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          640, 640, SDL_WINDOW_SHOWN);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
    float angle = 0, speed = 2;
    Uint64 next = SDL_GetTicks64();
    for (int f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_RenderClear(r);
        FillOval(r, 10, 10, 620, 620, {0, 0, 0, 255});
        angle += speed;
        speed -= 0.001f;
        const int px = int(320 + std::cos(angle * M_PI / 180) * 15);
        const int py = int(320 + std::sin(angle * M_PI / 180) * 15);
        FillOval(r, px - 16, py - 16, 32, 32, {255, 255, 255, 255});
        for (const Obj& o : objects) {
            if (o.obstacle) {
                SDL_SetRenderDrawColor(r, 255, 0, 0, 255);
                const SDL_FRect box{float(o.x - 10), float(o.y - 10), 20, 20};
                SDL_RenderFillRectF(r, &box);
            } else {
                FillOval(r, o.x - 10, o.y - 10, 20, 20, {255, 255, 0, 255});
            }
        }
        next += 1000 / 60 + (f % 3 != 0);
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
