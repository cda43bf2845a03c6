#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif
#ifdef _WIN32
#include <windows.h>  // GetAsyncKeyState, GetKeyState
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND) && defined(__unix__)
#include <dlfcn.h>
#endif

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/constants.h"
#include "platform/drawing_platform.h"
#include "platform/gamepad.h"
#include "platform/keyboard.h"
#include "platform/pacer.h"
#include "platform/pads.h"
#include "platform/trace.h"

namespace {

// The game's controller table (platform/gamepad.h) by SDL's numbers: the index into kPadButtons
// of each of SDL's controller buttons and axes, or -1.
struct PadTable {
    std::array<int, SDL_CONTROLLER_BUTTON_MAX> button;
    std::array<int, SDL_CONTROLLER_AXIS_MAX> axis;
};
PadTable ReadPadTable() {
    PadTable table;
    table.button.fill(-1);
    table.axis.fill(-1);
    for (int i = 0; i < static_cast<int>(std::size(kPadButtons)); ++i) {
        const std::string name(kPadButtons[i].sdlName);
        if (kPadButtons[i].trigger) {
            const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
            if (axis != SDL_CONTROLLER_AXIS_INVALID) table.axis[axis] = i;
        } else {
            const SDL_GameControllerButton button =
                SDL_GameControllerGetButtonFromString(name.c_str());
            if (button != SDL_CONTROLLER_BUTTON_INVALID) table.button[button] = i;
        }
    }
    return table;
}

// The game's code for an SDL keycode (platform/keyboard.h), or -1.
int GameKeyCode(SDL_Keycode key) {
    return GameKeyTyping(key);
}
static_assert(GameKeyTyping(SDLK_a) == kKeyA && GameKeyTyping(SDLK_s) == kKeyS &&
              GameKeyTyping(SDLK_ESCAPE) == kKeyEsc);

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

// Under a window manager, waits (at most two seconds) until the manager has put the
// window in its frame and SDL has learnt the frame's size: only then does centring place
// the client area itself in the middle. A busy manager may take a while.
void WaitForFrame([[maybe_unused]] SDL_Window* window) {
    SDL_PumpEvents();
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11WindowOf(window, display, xwindow) || !WindowManagerRuns(display)) return;
    const Uint64 until = SDL_GetTicks64() + 2000;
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

// Why an SDL call failed, SDL's error cleared before the call.
std::string SdlReason(const char* call) {
    return SdlFailure(call, SDL_GetError());
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool X11Available() {
    const int drivers = SDL_GetNumVideoDrivers();
    for (int i = 0; i < drivers; ++i)
        if (std::strcmp(SDL_GetVideoDriver(i), "x11") == 0) return true;
    return false;
}

// Losing the display (the X server or the Wayland compositor went away) is the end of the
// game. The connection is gone, so nothing more is sent to it: the process ends at once with
// the game's own message.
[[noreturn]] void EndForLostDisplay(const char* name) {
    std::fprintf(stderr, "orbit lost its display \"%s\"\n", name ? name : "");
    std::fflush(stderr);
    std::_Exit(255);
}

#ifdef SDL_VIDEO_DRIVER_X11
using X11Display = Display;

// Xlib's own handler would print its text and exit with status 1.
int DisplayLost(Display* display) {
    EndForLostDisplay(display ? DisplayString(display) : "");
}

X11Display* X11ConnectionOf(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11WindowOf(window, display, xwindow)) return nullptr;
    XSetIOErrorHandler(DisplayLost);
    return display;
}
#else
struct X11Display;
X11Display* X11ConnectionOf(SDL_Window*) {
    return nullptr;
}
#endif

// The Wayland connection behind the window, with libwayland's own test of it. When the
// compositor goes away SDL carries on quietly (its events simply stop coming) and the game
// would play on unseen until its time ran out; libwayland marks the connection failed once
// the compositor has closed it, and that ends the game as a lost X server does. libwayland
// is loaded by SDL, and only on Wayland: it is looked up in what SDL loaded, not linked.
class WaylandConnection {
  public:
    WaylandConnection() = default;
#if defined(SDL_VIDEO_DRIVER_WAYLAND) && defined(__unix__)
    explicit WaylandConnection(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
        void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!library) return;
        error_ = reinterpret_cast<int (*)(wl_display*)>(dlsym(library, "wl_display_get_error"));
        dlclose(library);  // SDL keeps it loaded while its video runs
        if (error_) display_ = info.info.wl.display;
    }
    // Ends the game when the compositor has gone.
    void EndIfLost() const {
        if (!display_ || error_(display_) == 0) return;
        const char* name = std::getenv("WAYLAND_DISPLAY");
        EndForLostDisplay(name && *name ? name : "wayland-0");
    }

  private:
    wl_display* display_ = nullptr;
    int (*error_)(wl_display*) = nullptr;
#else
    explicit WaylandConnection(SDL_Window*) {}
    void EndIfLost() const {}
#endif
};

// Room kept for the way out. Closing the window and the display still takes memory: the X
// library allocates a record for each request that waits for a reply (destroying the window
// asks for its attributes) and, when that allocation fails, aborts instead of reporting. Under
// a tight limit on the address space, what is allocated after the first frame (the controller
// subsystem, libudev loaded with it, the X replies of play) can leave nothing for it, and a
// finished game would end in SIGABRT. The block is taken before SDL starts and given back just
// before SDL closes anything, so the way out always has at least this much; it is never
// touched, so it costs address space, not memory.
class ExitReserve {
  public:
    ExitReserve() = default;
    ExitReserve(const ExitReserve&) = delete;
    ExitReserve& operator=(const ExitReserve&) = delete;
    ~ExitReserve() { Release(); }

    void Take() {
        if (!block_) block_ = std::malloc(kBytes);
        if (!block_) throw std::bad_alloc();
    }
    void Release() {
        std::free(block_);
        block_ = nullptr;
    }

  private:
    // Measured: the way out after a level change or Esc needs less than 4 KiB; this also
    // covers the C library's growing its heap by its usual step (128 KiB) once more.
    static constexpr std::size_t kBytes = std::size_t{256} << 10;
    void* block_ = nullptr;
};

class SdlPlatform : public DrawingPlatform {
  public:
    ~SdlPlatform() override {
        exitReserve_.Release();
        for (const auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialised_) SDL_Quit();
    }

    void OpenWindow(int width, int height) override {
        // The first frame's period runs from the moment the game opens its window, while SDL
        // starts and the window appears: that takes longer than a period, so the first frame
        // is shown as soon as it is drawn instead of a period after the window is ready.
        pacer_.Start();
        exitReserve_.Take();
        // Ctrl-C and SIGTERM keep their usual effect: the game never reads SDL's quit request.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The window shows the very pixels the rasteriser wrote, with no GPU in between.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Unless someone asked for a video driver, an X display named in DISPLAY is the one
        // to use: SDL would otherwise go on to try others when it cannot be reached (and
        // libwayland would print a complaint of its own first).
        // A variable set to nothing asks for nothing, as SDL itself reads it.
        const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        const bool asked = hint && *hint;
        const std::string display = EnvironmentValue("DISPLAY");
        const bool wayland = !EnvironmentValue("WAYLAND_DISPLAY").empty();
        const bool x11Only = !asked && !wayland && !display.empty() && X11Available();
        if (x11Only) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        SDL_ClearError();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            if (x11Only) throw WindowError("cannot reach the X display \"" + display + "\"");
            throw WindowError(SdlReason("SDL_Init"));
        }
        initialised_ = true;
        TraceStage("sdl-init");

        // With no display SDL falls back to an invisible window; a player would see nothing.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!asked && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
            throw WindowError("no display found (is DISPLAY set?)");
        // On X the keys at a change of focus are read from the server's own events.
        if (driver && std::strcmp(driver, "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

        centre_ = CentreOn(0, width, height);
        SDL_ClearError();
        window_ = SDL_CreateWindow("orbit", centre_.x, centre_.y, width, height, SDL_WINDOW_SHOWN);
        if (!window_) throw WindowError(SdlReason("SDL_CreateWindow"));
        windowId_ = SDL_GetWindowID(window_);
        TraceStage("window");
        // A window manager puts its frame where the client area was asked to go. Once SDL
        // knows the frame's size, centring again places the client area itself in the
        // middle. The events read meanwhile stay queued for the first key query.
        WaitForFrame(window_);
        x11_ = X11ConnectionOf(window_);
        wayland_ = WaylandConnection(window_);
        centre_ = CentreOn(SDL_GetWindowDisplayIndex(window_), width, height);
        SDL_SetWindowPosition(window_, centre_.x, centre_.y);
        SDL_RaiseWindow(window_);
        // A busy window manager may still be placing the window by its own rule and move it
        // again later: for its first second, a window moved off the centre is put back.
        if (centre_.x != SDL_WINDOWPOS_CENTERED) recentreUntil_ = SDL_GetTicks64() + 1000;
        TraceStage("framed");

        // The back buffer takes the window surface's pixel layout when it has 32-bit pixels,
        // so that presenting is a plain copy; otherwise SDL converts.
        SDL_ClearError();
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            // Some video drivers (Wayland's) have no plain window surface: the same pixels then
            // go through SDL's accelerated framebuffer, a streaming texture drawn whole.
            const std::string why = SdlReason("SDL_GetWindowSurface");
            if (!OpenRenderer(width, height))
                throw WindowError(why + "; " + SdlReason("SDL_CreateRenderer"));
            TraceStage("surface");
            MakeBackBuffer(width, height);
            return;
        }
        TraceStage("surface");
        const SDL_PixelFormat* f = surface->format;
        if (f->BytesPerPixel == 4)
            MakeBackBuffer(width, height, PixelLayout{f->Rshift, f->Gshift, f->Bshift});
        else
            MakeBackBuffer(width, height);
    }

    void Flip() override {
        pacer_.Wait();
        Present();
        TraceStage("present");
        if (!padsOpened_) OpenPads();
        padsDue_ = true;
    }

  private:
    // A renderer and a streaming texture of the window's size, in the back buffer's pixel
    // layout; false (SDL's error set) when there is none to be had.
    bool OpenRenderer(int width, int height) {
        SDL_ClearError();
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) return false;
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
        return texture_ != nullptr;
    }

    // Sends the frame to the window.
    void Present() {
        const Canvas& frame = buffer_->Settled();
        // Only what changed since the last frame goes to the window, unless the window needs
        // all of it again: it was uncovered or shown anew, its surface was replaced, or the
        // last present failed.
        bool all = buffer_->TakeChanges(changes_) || sendAll_;
        sendAll_ = false;
        if (renderer_) {
            if (!PresentThroughRenderer(frame, all)) sendAll_ = true;
            return;
        }
        // SDL may replace the window surface (when the window changes size, say): ask for it
        // every frame; it is the same surface, and no work, while it stays valid.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w < frame.width() || surface->h < frame.height()) {
            sendAll_ = true;  // nothing to draw into now; try again next frame
            return;
        }
        if (surface != surface_) all = true;
        surface_ = surface;
        if (all) changes_ = {{0, 0, frame.width() - 1, frame.height() - 1}};
        if (changes_.empty()) return;
        if (!CopyToSurface(frame, surface)) {
            sendAll_ = true;
            return;
        }
        rects_.clear();
        for (const PixelBox& b : changes_)
            rects_.push_back({b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1});
        if (SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) !=
            0)
            sendAll_ = true;
    }

  public:
    // The keyboard and the controllers steer as one: a key is held while it or a button
    // standing for it is held, and Esc's presses count Back's.
    bool KeyDown(int code) override {
        if (padsDue_) {
            padsDue_ = false;
            ReadPads();
        }
        TakeInEvents();
        return keys_.Held(code) || padButtons_.Held(code);
    }
    int KeyHits(int code) override {
        ReadPads();
        TakeInEvents();
        return keys_.TakePresses(code) + padButtons_.TakePresses(code);
    }

  private:
    // SDL's game controllers, opened once the first frame is shown: finding the devices may
    // take a while (udev, HID devices, DirectInput, XInput), and the time between the first
    // frame and the second is spent waiting for the period anyway. The pads present then, and
    // any plugged in later, arrive as SDL_CONTROLLERDEVICEADDED, taken in with the keys.
    // Without the subsystem (SDL built without it, or it fails) the keyboard steers alone.
    void OpenPads() {
        padsOpened_ = true;
        // A pad's buttons are followed while the window has no focus too (SDL would drop
        // their presses): the return of the focus must know which are down.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // The pads are read once a frame (ReadPads), not at each of SDL's event polls.
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            startPads_.insert(SDL_JoystickGetDeviceInstanceID(i));
        TraceStage("pads");
    }

    // Reads the pads (and finds those plugged in or out) into SDL's event queue, twice a
    // frame, as the keys are taken in: at the frame's first held-key query (A's), so that A
    // and S see one reading of them, taken when the rules read the keys; and at Esc's query,
    // after the frame was shown, so that Back pressed while the frame waited for its time
    // ends the game where Esc pressed then would. SDL would otherwise read them at each of
    // its event polls (a few microseconds each, in system calls that look for new devices).
    void ReadPads() {
        if (padsOpened_) SDL_GameControllerUpdate();
    }

    void PadAdded(int deviceIndex) {
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (!pad) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        if (!pads_.emplace(id, pad).second) {
            SDL_GameControllerClose(pad);  // opened already
            return;
        }
        // What it holds already: SDL sends no event for a button down before it was opened.
        // A pad there when the pads were opened (or found before) was there as the game
        // started.
        const bool atStart = !padsOpened_ || startPads_.count(id) > 0;
        const PadsState::Found found =
            atStart ? PadsState::Found::kAtStart : PadsState::Found::kPluggedIn;
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (SDL_GameControllerGetButton(pad, SDL_GameControllerButton(b)))
                padButtons_.ButtonFoundDown(id, padTable_.button[b], found);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            if (TriggerPressed(SDL_GameControllerGetAxis(pad, SDL_GameControllerAxis(a))))
                padButtons_.ButtonFoundDown(id, padTable_.axis[a], found);
    }

    static bool TriggerPressed(Sint16 value) {
        return value > kTriggerPressed * SDL_JOYSTICK_AXIS_MAX;
    }

    void PadRemoved(SDL_JoystickID id) {
        padButtons_.Removed(id);
        if (auto it = pads_.find(id); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
        }
    }

    // A mapped button or trigger of an open pad changed.
    void PadButton(SDL_JoystickID id, int button, bool down) {
        if (button >= 0 && pads_.count(id)) padButtons_.ButtonChanged(id, button, down);
    }

    // The index into kPadButtons of SDL's button or axis `i`, or -1.
    template <size_t N>
    static int Lookup(const std::array<int, N>& table, int i) {
        return i >= 0 && i < static_cast<int>(N) ? table[i] : -1;
    }

#ifdef SDL_VIDEO_DRIVER_X11
    // The X key code of one of the game's keys in the present keyboard mapping, or 0.
    KeyCode X11KeyOf(const GameKey& k) const {
        return XKeysymToKeycode(x11_, XStringToKeysym(std::string(k.name).c_str()));
    }

    // The game's code for an X key code, or -1.
    int GameKeyOfX11(unsigned int keycode) const {
        for (const GameKey& k : kGameKeys)
            if (keycode != 0 && X11KeyOf(k) == keycode) return k.code;
        return -1;
    }

    // Which of the game's keys are down in an X keymap (one bit a key code, as XQueryKeymap
    // and KeymapNotify give it).
    std::vector<std::pair<int, bool>> KeysDownIn(const char (&keymap)[32]) const {
        std::vector<std::pair<int, bool>> keys;
        for (const GameKey& k : kGameKeys)
            if (const KeyCode key = X11KeyOf(k); key != 0)
                keys.emplace_back(k.code, (keymap[key / 8] >> (key % 8) & 1) != 0);
        return keys;
    }
#endif

    // Which of the game's keys the window system says are down now. SDL cannot say: it let
    // go of every key when the focus left. Only the X server knows; Windows knows the keys'
    // state by the very codes the game uses.
    std::vector<std::pair<int, bool>> KeysDownNow() {
        std::vector<std::pair<int, bool>> keys;
#ifdef _WIN32
        for (const GameKey& k : kGameKeys)
            keys.emplace_back(k.code, (GetAsyncKeyState(k.code) & 0x8000) != 0);
#endif
#ifdef SDL_VIDEO_DRIVER_X11
        if (!x11_) return keys;
        char down[32] = {};
        XQueryKeymap(x11_, down);
        keys = KeysDownIn(down);
#endif
        return keys;
    }

    // Keys still down as the focus comes back: the window system goes on auto-repeating them,
    // and SDL, which let go of them when the focus left, passes the first of those repeats on
    // as a new press. On X the keys are judged by the keymap the server sends with the focus
    // (KeymapNotify follows FocusIn): as they were at the change of focus, not as they are
    // when the game next asks, so that a key pressed after the return counts whenever the
    // game takes the events in. On Windows likewise: by the thread's own key state
    // (GetKeyState), which follows the messages SDL has taken in, not the keyboard as it is
    // now. A key it says is down was down at the return, or was pressed in a message taken in
    // since, and such a press waits in SDL's queue as a press of its own (not a repeat): that
    // key is not held through, and its press counts.
    void MarkKeysHeldThrough() {
        if (x11_) {
            keymapDue_ = true;
            return;
        }
#ifdef _WIN32
        SDL_Event later[64];
        const int n = SDL_PeepEvents(later, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        for (const GameKey& k : kGameKeys) {
            if ((GetKeyState(k.code) & 0x8000) == 0) continue;
            bool pressedSince = false;
            for (int i = 0; i < n; ++i)
                if (!later[i].key.repeat && GameKeyCode(later[i].key.keysym.sym) == k.code)
                    pressedSince = true;
            if (!pressedSince) keys_.HeldThroughFocusChange(k.code);
        }
#endif
    }

    // A key held through a change of focus and let go since: SDL drops that release (it
    // believes the key up already). On X every release arrives as the server's own event
    // (SDL asks for detectable auto-repeat, so each one is a real release) and is taken in
    // its turn among the other events; elsewhere the window system is asked, and only while
    // such a key is marked.
    void UnmarkKeysLetGo() {
        if (x11_ || !keys_.AnyHeldThrough()) return;
        for (auto [code, down] : KeysDownNow())
            if (!down) keys_.SeenUp(code);
    }

    // The X server's own events, as SDL passes them on: the keymap that comes with the focus
    // and the releases of keys.
    void TakeInWindowSystemEvent([[maybe_unused]] const SDL_SysWMmsg& msg) {
#ifdef SDL_VIDEO_DRIVER_X11
        if (!x11_ || msg.subsystem != SDL_SYSWM_X11) return;
        const XEvent& x = msg.msg.x11.event;
        if (x.type == KeymapNotify && keymapDue_) {
            keymapDue_ = false;
            for (auto [code, down] : KeysDownIn(x.xkeymap.key_vector))
                if (down) keys_.HeldThroughFocusChange(code);
        } else if (x.type == KeyRelease) {
            keys_.SeenUp(GameKeyOfX11(x.xkey.keycode));
        }
#endif
    }

    // Copies the changed areas of the frame into the texture and shows the whole texture: what
    // the renderer showed before is not kept between presents. False on failure.
    bool PresentThroughRenderer(const Canvas& frame, bool all) {
        if (all) changes_ = {{0, 0, frame.width() - 1, frame.height() - 1}};
        if (changes_.empty()) return true;
        for (const PixelBox& b : changes_) {
            const SDL_Rect rect{b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1};
            const Pixel* from = frame.data() + static_cast<size_t>(b.y0) * frame.width() + b.x0;
            if (SDL_UpdateTexture(texture_, &rect, from, frame.width() * 4) != 0) return false;
        }
        if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
        SDL_RenderPresent(renderer_);
        return true;
    }

    // Copies the changed areas of the frame into the window surface; false on failure.
    bool CopyToSurface(const Canvas& frame, SDL_Surface* surface) {
        const SDL_PixelFormat* f = surface->format;
        const bool sameLayout =
            f->BytesPerPixel == 4 && frame.layout() == PixelLayout{f->Rshift, f->Gshift, f->Bshift};
        if (!sameLayout) {  // a rare window format: let SDL convert the whole frame
            SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<Pixel*>(frame.data()), frame.width(), frame.height(), 32,
                frame.width() * 4, SDL_PIXELFORMAT_RGB888);
            if (!from) return false;
            const bool ok = SDL_BlitSurface(from, nullptr, surface, nullptr) == 0;
            SDL_FreeSurface(from);
            changes_ = {{0, 0, frame.width() - 1, frame.height() - 1}};
            return ok;
        }
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
        for (const PixelBox& b : changes_)
            frame.CopyBoxTo(static_cast<Pixel*>(surface->pixels), surface->pitch / 4, b);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return true;
    }

    // The only place where the window's events are taken in. Close requests are left
    // unread: Esc is the one way to quit.
    void TakeInEvents() {
        UnmarkKeysLetGo();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                    keys_.KeyPressed(GameKeyCode(e.key.keysym.sym), e.key.repeat != 0);
                    break;
                case SDL_KEYUP:
                    keys_.KeyReleased(GameKeyCode(e.key.keysym.sym));
                    break;
                case SDL_SYSWMEVENT:
                    if (e.syswm.msg) TakeInWindowSystemEvent(*e.syswm.msg);
                    break;
                case SDL_CONTROLLERDEVICEADDED:
                    PadAdded(e.cdevice.which);
                    break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    PadRemoved(e.cdevice.which);
                    break;
                case SDL_CONTROLLERBUTTONDOWN:
                case SDL_CONTROLLERBUTTONUP:
                    PadButton(e.cbutton.which, Lookup(padTable_.button, e.cbutton.button),
                              e.cbutton.state == SDL_PRESSED);
                    break;
                case SDL_CONTROLLERAXISMOTION:
                    PadButton(e.caxis.which, Lookup(padTable_.axis, e.caxis.axis),
                              TriggerPressed(e.caxis.value));
                    break;
                case SDL_WINDOWEVENT:
                    // Only the focus of the game's own window counts.
                    if (e.window.windowID != windowId_) break;
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            keys_.FocusChanged();
                            padButtons_.FocusLost();
                            keymapDue_ = false;
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                            keys_.FocusChanged();
                            padButtons_.FocusGained();
                            MarkKeysHeldThrough();
                            break;
                        case SDL_WINDOWEVENT_MOVED:
                            if (SDL_GetTicks64() < recentreUntil_ &&
                                (e.window.data1 != centre_.x || e.window.data2 != centre_.y))
                                SDL_SetWindowPosition(window_, centre_.x, centre_.y);
                            break;
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            sendAll_ = true;
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
        wayland_.EndIfLost();
    }

    // Where the client area's corner goes for it to sit in the middle of the display: half
    // the display's size less half the window's, each half rounded toward zero, so that a
    // window larger than an odd-sized screen overhangs it by the same whole pixels on both
    // sides (SDL's own centring halves the difference, which rounds the other way there).
    static SDL_Point CentreOn(int display, int width, int height) {
        SDL_Rect bounds;
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
            return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
        return {bounds.x + bounds.w / 2 - width / 2, bounds.y + bounds.h / 2 - height / 2};
    }

    ExitReserve exitReserve_;    // given back first when the platform closes
    X11Display* x11_ = nullptr;  // the X connection, when the window is on X11
    WaylandConnection wayland_;  // the compositor's, when the window is on Wayland
    bool keymapDue_ = false;     // the focus came back; the keymap sent with it is still to come
    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    Uint32 windowId_ = 0;
    SDL_Surface* surface_ = nullptr;    // the window surface last presented to
    SDL_Renderer* renderer_ = nullptr;  // where the window has no plain surface
    SDL_Texture* texture_ = nullptr;    // the renderer's copy of the frame
    SDL_Point centre_{};                // where the client area belongs
    Uint64 recentreUntil_ = 0;          // until when a move away from there is undone
    bool sendAll_ = true;               // the window must get the whole frame at the next flip
    std::vector<PixelBox> changes_;
    std::vector<SDL_Rect> rects_;
    KeyboardState keys_;
    bool padsOpened_ = false;
    bool padsDue_ = true;                 // the pads are to be read at the next held-key query
    std::set<SDL_JoystickID> startPads_;  // the pads there when they were opened
    std::map<SDL_JoystickID, SDL_GameController*> pads_;  // the open pads, by SDL's number
    PadsState padButtons_;
    const PadTable padTable_ = ReadPadTable();
    SteadyClock clock_;
    FramePacer pacer_{clock_};
};

}  // namespace

std::string SdlFailure(const char* call, const char* error) {
    if (error && *error) return error;
    return std::string(call) + " failed and gave no reason";
}

std::unique_ptr<Platform> MakeSdlPlatform() {
    return std::make_unique<SdlPlatform>();
}
