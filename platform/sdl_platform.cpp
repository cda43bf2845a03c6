#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "platform/pacer.h"

namespace {

// Windows virtual-key codes for the keys the game knows: letters as upper-case ASCII,
// digits as ASCII, Esc as 27. Keycodes follow the keyboard layout, as those codes do.
int KeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key == SDLK_ESCAPE) return 27;
    return -1;
}

#ifdef SDL_VIDEO_DRIVER_X11
// The X11 connection and window behind an SDL window, when the display is X11.
bool X11WindowOf(SDL_Window* window, Display*& display, Window& xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return true;
}

// Whether a window manager runs: it names itself on the root window.
bool WindowManagerRuns(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        count == 1;
    if (data) XFree(data);
    return found;
}

// Whether the manager has taken the window in: it then sits inside the manager's frame.
bool InsideAFrame(Display* display, Window xwindow) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, xwindow, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
}
#endif

// Under a window manager, waits (at most half a second) until the manager has put the
// window in its frame and SDL has learnt the frame's size: only then does centring place
// the client area itself in the middle. A busy manager may take a while.
void WaitForFrame([[maybe_unused]] SDL_Window* window) {
    SDL_PumpEvents();
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11WindowOf(window, display, xwindow) || !WindowManagerRuns(display)) return;
    const Uint64 until = SDL_GetTicks64() + 500;
    int top = 0, left = 0, bottom = 0, right = 0;
    for (;;) {
        SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
        const bool known = top || left || bottom || right;
        if ((known && InsideAFrame(display, xwindow)) || SDL_GetTicks64() >= until) return;
        SDL_Delay(2);
        SDL_PumpEvents();
    }
#endif
}

class SdlPlatform : public Platform {
  public:
    ~SdlPlatform() override {
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_Quit();
    }

    void OpenWindow(int width, int height) override {
        // Ctrl-C and SIGTERM keep their usual effect: the game never reads SDL's quit request.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window shows the very pixels the rasteriser wrote, with no GPU in between.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw WindowError(SDL_GetError());
        initialised_ = true;

        // With no display SDL falls back to an invisible window; a player would see nothing.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (!asked && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
            throw WindowError("no display found (is DISPLAY set?)");

        window_ = SDL_CreateWindow("orbit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_SHOWN);
        if (!window_) throw WindowError(SDL_GetError());
        // A window manager puts its frame where the client area was asked to go. Once SDL
        // knows the frame's size, centring again places the client area itself in the
        // middle. The events read meanwhile stay queued for the first key query.
        WaitForFrame(window_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_RaiseWindow(window_);

        surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) throw WindowError(SDL_GetError());
        const SDL_PixelFormat* f = surface_->format;
        if (f->BytesPerPixel == 4 && surface_->w == width && surface_->h == height) {
            // Draw straight into the window's own buffer.
            canvas_.emplace(static_cast<Pixel*>(surface_->pixels), width, height,
                            surface_->pitch / 4, PixelLayout{f->Rshift, f->Gshift, f->Bshift});
        } else {
            canvas_.emplace(width, height);
            convert_ = true;
        }
        canvas_->Fill(canvas_->Colour(0, 0, 0));  // a new window starts black
        pacer_.Start();
    }

    void SetClsColor(int red, int green, int blue) override {
        cls_ = canvas_->Colour(red, green, blue);
    }
    void SetColor(int red, int green, int blue) override {
        colour_ = canvas_->Colour(red, green, blue);
    }
    void DrawOval(float left, float top, float width, float height) override {
        canvas_->FillOval(left, top, width, height, colour_);
    }
    void DrawRect(float left, float top, float width, float height) override {
        canvas_->FillRect(left, top, width, height, colour_);
    }
    void Cls() override { canvas_->Fill(cls_); }

    void Flip() override {
        pacer_.Wait();
        canvas_->Flush();
        // Only what changed since the last frame goes to the window, unless the window
        // needs all of it again (it was uncovered, or shown anew).
        const bool all = canvas_->TakeChanges(changes_) || exposed_ || convert_;
        exposed_ = false;
        if (convert_) {
            SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<Pixel*>(canvas_->data()), canvas_->width(), canvas_->height(), 32,
                canvas_->pitch() * 4, SDL_PIXELFORMAT_RGB888);
            if (frame) {
                SDL_BlitSurface(frame, nullptr, surface_, nullptr);
                SDL_FreeSurface(frame);
            }
        }
        if (all) {
            SDL_UpdateWindowSurface(window_);
        } else if (!changes_.empty()) {
            rects_.clear();
            for (const Canvas::Box& b : changes_)
                rects_.push_back({b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1});
            SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
        }
#ifdef ORBIT_TRACE_PRESENT
        // Benchmark builds only: when each frame was presented, on the monotonic clock.
        std::fprintf(
            stderr, "present %llu\n",
            static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::steady_clock::now().time_since_epoch())
                                                .count()));
#endif
    }

    bool KeyDown(int code) override {
        TakeInEvents();
        return keys_.Held(code);
    }
    int KeyHits(int code) override {
        TakeInEvents();
        return keys_.TakePresses(code);
    }

  private:
    // The only place where the window's events are taken in. Close requests are left
    // unread: Esc is the one way to quit.
    void TakeInEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                    keys_.KeyPressed(KeyCode(e.key.keysym.sym), e.key.repeat != 0);
                    break;
                case SDL_KEYUP:
                    keys_.KeyReleased(KeyCode(e.key.keysym.sym));
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            keys_.FocusChanged();
                            break;
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            exposed_ = true;
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    std::optional<Canvas> canvas_;
    bool convert_ = false;
    bool exposed_ = true;  // the window must get the whole frame at the next flip
    std::vector<Canvas::Box> changes_;
    std::vector<SDL_Rect> rects_;
    Pixel cls_ = 0;
    Pixel colour_ = 0;
    KeyboardState keys_;
    SteadyClock clock_;
    FramePacer pacer_{clock_};
};

}  // namespace

std::unique_ptr<Platform> MakeSdlPlatform() {
    return std::make_unique<SdlPlatform>();
}

void ChangeToExecutableDirectory() {
    // SDL_GetBasePath resolves the executable's real path (through symlinks) on every system.
    if (char* base = SDL_GetBasePath()) {
        std::error_code ignored;
        std::filesystem::current_path(base, ignored);
        SDL_free(base);
    }
}
