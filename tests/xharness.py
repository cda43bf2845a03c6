#!/usr/bin/python3
"""The harness for running the real game in a real X server: an Xvfb of its own (with a
window manager if asked), the game started from a fresh folder with the level files of a case,
its window found by process id, its pixels read back, keys sent with xdotool, and waits that
each have a deadline. The window, install and bench scripts share it.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
import Xlib.error
from Xlib import X, Xatom
from Xlib import display as xdisplay
from Xlib.protocol import event as xevent

ORBIT = os.path.abspath(os.environ.get("ORBIT_BIN", "build/orbit"))
# What starts the game ("wine" for the Windows build), and its line end on standard error.
RUNNER = tuple(os.environ.get("ORBIT_RUNNER", "").split())
EOL = b"\r\n" if ORBIT.endswith(".exe") else b"\n"
HERE = os.path.dirname(os.path.abspath(__file__))

WHITE, BLACK, YELLOW, RED = (255, 255, 255), (0, 0, 0), (255, 255, 0), (255, 0, 0)
START = (334, 320)  # the player's centre in the first frame


def level(coins=(), obstacles=()):
    """A level file: counts, then coins and obstacles as 16-bit little-endian X, Y."""
    data = bytes([len(coins), len(obstacles)])
    for x, y in list(coins) + list(obstacles):
        data += x.to_bytes(2, "little") + y.to_bytes(2, "little")
    return data


EMPTY = level()
FAR_COIN = level(coins=[(1000, 1000)])  # never collected: the level can only time out


def wait_for(predicate, timeout, what):
    """Polls until predicate() returns something true; fails after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value is not None and value is not False:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.01)


def terminate(proc, grace=10):
    """Asks a process to end, and kills it if it has not within `grace` seconds."""
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def all_windows(parent):
    """Every window below `parent`, depth first. A window may go away while it is walked
    (Wine's helper windows do): its part of the tree is passed over, not an error."""
    try:
        children = parent.query_tree().children
    except Xlib.error.BadWindow:
        return
    for w in children:
        yield w
        yield from all_windows(w)


def windows_of(server, pid, viewable=True):
    """The windows that carry the process id `pid` (_NET_WM_PID), shown ones only unless
    `viewable` is False, as (window, map state)."""
    pid_atom = server.x.intern_atom("_NET_WM_PID")
    for w in all_windows(server.root):
        try:
            prop = w.get_full_property(pid_atom, Xatom.CARDINAL)
            if not prop or prop.value[0] != pid:
                continue
            state = w.get_attributes().map_state
        except Xlib.error.XError:  # a window that went away meanwhile
            continue
        if state == X.IsViewable or not viewable:
            yield w, state


def find_window(server, pid):
    """The shown window of process `pid`, or None."""
    return next((w for w, _ in windows_of(server, pid)), None)


def _processor_ticks():
    """Processor time in clock ticks: the whole machine's busy time, and the time of this
    process's tree (with the children it has waited for, the game's runs among them), or None
    where /proc cannot tell. Wine's server and helper processes leave the tree that started
    them; those of the prefix the tests use (by their WINEPREFIX) count as the tests' own."""
    try:
        with open("/proc/stat") as f:
            cpu = [int(v) for v in f.readline().split()[1:]]
    except OSError:
        return None
    # user nice system idle iowait irq softirq steal (guest time is counted in user already);
    # steal is time the host gave to other machines: other work too.
    user, nice, system, _, _, irq, softirq, steal = (cpu + [0] * 8)[:8]
    busy = user + nice + system + irq + softirq + steal
    wine = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode() \
        if RUNNER and os.environ.get("WINEPREFIX") else None
    processes = {}  # pid -> (ppid, utime + stime + cutime + cstime, a Wine process of ours)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            fields = stat[stat.rindex(")") + 2:].split()
            ours = False
            if wine:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    ours = wine in f.read().split(b"\0")
            processes[int(entry)] = (int(fields[1]), sum(int(v) for v in fields[11:15]), ours)
        except (OSError, ValueError, IndexError):  # gone meanwhile
            continue
    ours = {os.getpid()} | {pid for pid, (_, _, wine_own) in processes.items() if wine_own}
    grew = True
    while grew:
        grew = False
        for pid, (ppid, _, _) in processes.items():
            if pid not in ours and ppid in ours:
                ours.add(pid)
                grew = True
    return busy, sum(processes[pid][1] for pid in ours if pid in processes)


class OtherWork:
    """How much of the machine went to work other than the tests' own while a timing ran: a
    timed bound is only fair when the machine gave the test its time. Start it as the timing
    starts; `free()` then says whether the bounds may be checked, and prints why not."""

    BUSY_CORES = 0.5  # more other work than this, on average, and the bounds are not checked
    HZ = os.sysconf("SC_CLK_TCK")

    def __init__(self):
        self.start = _processor_ticks()
        self.began = time.monotonic()

    def cores(self):
        """The cores that other work kept busy on average since the start (1 is one core all
        the time), or None where it cannot be told."""
        end = _processor_ticks()
        seconds = time.monotonic() - self.began
        if not self.start or not end or seconds <= 0:
            return None
        other = (end[0] - self.start[0]) - (end[1] - self.start[1])
        return max(0, other) / self.HZ / seconds

    def free(self):
        """True when the machine was free enough for timed bounds; otherwise says so on
        standard error and returns False."""
        cores = self.cores()
        if cores is not None and cores <= self.BUSY_CORES:
            return True
        told = "unknown" if cores is None else f"{cores:.1f}"
        print(f"\nnot checked: machine busy ({told} cores of other work)", file=sys.stderr)
        return False


class XServer:
    """An Xvfb of its own, on a display number it picks itself."""

    def __init__(self, width=1280, height=1024, window_manager=False):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                self.proc.kill()
                raise AssertionError("Xvfb did not start within 20 s")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb exited at start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.x = xdisplay.Display(self.name)
        self.root = self.x.screen().root
        self.size = (width, height)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"],
                                       env=dict(os.environ, DISPLAY=self.name),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            check = self.x.intern_atom("_NET_SUPPORTING_WM_CHECK")
            wait_for(lambda: self.root.get_full_property(check, Xatom.WINDOW) is not None, 20,
                     "the window manager")

    def close(self):
        if self.wm:
            self.wm.terminate()
            self.wm.wait(10)
        self.x.close()
        terminate(self.proc)

    def focus(self, window):
        """Gives a window the keyboard focus; through the window manager where one runs, which
        tells a client that takes the focus itself (as Wine does) with WM_TAKE_FOCUS."""
        if self.wm:
            self.xdotool("windowactivate", "--sync", str(window.id))
        else:
            window.set_input_focus(X.RevertToParent, X.CurrentTime)
            self.x.sync()

    def request_close(self, window):
        """A close request as a window manager sends it: the close button, the system menu's
        Close and Alt+F4 all arrive as WM_DELETE_WINDOW."""
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        window.send_event(xevent.ClientMessage(window=window, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        self.x.flush()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.name),
                       check=True, timeout=10)


def game_folder(levels, prefix="orbit-game-"):
    """A fresh folder holding a copy of the game and the given level files {name: bytes}."""
    d = tempfile.mkdtemp(prefix=prefix)
    shutil.copy(ORBIT, os.path.join(d, os.path.basename(ORBIT)))
    for name, data in levels.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return d


def player_in(img, strays=False):
    """The centre of the white disc inside the arena of a frame ([y, x] of (r, g, b)), as an
    offset from (320, 320), or None. With `strays`, white pixels further than the disc's
    radius from the middle of all of them are not the disc's (a compositor's pointer drawn
    over the frame) and are left out."""
    ys, xs = np.mgrid[0:640, 0:640]
    inside = (xs + 0.5 - 320) ** 2 + (ys + 0.5 - 320) ** 2 < 300 ** 2
    white = np.all(img == WHITE, axis=2) & inside
    if white.sum() < 200:
        return None
    if strays:
        mid_x, mid_y = np.median(xs[white]), np.median(ys[white])
        white &= (xs - mid_x) ** 2 + (ys - mid_y) ** 2 <= 17 ** 2
    return (xs[white].mean() + 0.5 - 320, ys[white].mean() + 0.5 - 320)


class Game:
    """One run of the game, from a fresh folder holding a copy of it and the given levels."""

    def __init__(self, server, levels, exe=None, cwd=None, env=None, wrap=(), modes=None):
        self.server = server
        self.dir = game_folder(levels, "orbit-window-")
        self.exe = os.path.join(self.dir, os.path.basename(ORBIT))
        for name, mode in (modes or {}).items():
            os.chmod(os.path.join(self.dir, name), mode)
        if env is None:
            env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
            env["DISPLAY"] = server.name
        self.stderr_path = os.path.join(self.dir, "stderr")
        with open(self.stderr_path, "wb") as err:
            command = [*RUNNER, *wrap, exe(self) if callable(exe) else self.exe]
            self.proc = subprocess.Popen(command, cwd=cwd or self.dir, env=env, stderr=err)
        self.started = time.monotonic()
        self._window = None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    # -- the process --
    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the game still runs after {timeout} s")

    def folder(self):
        """The game's folder as the game names it: a Windows path under Wine (drive Z: is /)."""
        return "Z:" + self.dir.replace("/", "\\") if RUNNER else self.dir

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read()

    def running(self):
        return self.proc.poll() is None

    # -- the window --
    def window(self, timeout=30):
        if self._window is None:
            try:
                self._window = wait_for(self._find_window, timeout, "the game's window")
            except AssertionError as e:
                raise AssertionError(f"{e}; windows of the game: {self._describe()}") from None
        return self._window

    def _describe(self):
        """The windows that carry the game's process id, for a failure message."""
        return [(hex(w.id), state) for w, state in windows_of(self.server, self.proc.pid, False)] \
            or "none"

    def _find_window(self):
        if not self.running():
            raise AssertionError(f"the game exited ({self.proc.returncode}) before its window "
                                 f"appeared: {self.stderr()!r}")
        return find_window(self.server, self.proc.pid)

    def client_origin(self):
        """The top-left corner of the drawing area in screen pixels."""
        r = self.window().translate_coords(self.server.root, 0, 0)
        return (-r.x, -r.y)

    def grab(self):
        """The drawing area as an array [y, x] of (r, g, b)."""
        raw = self.window().get_image(0, 0, 640, 640, X.ZPixmap, 0xFFFFFFFF).data
        bgrx = np.frombuffer(raw, dtype=np.uint8).reshape(640, 640, 4)
        return bgrx[:, :, 2::-1]

    def wait_for_play(self, timeout=10):
        """Waits until the background has turned white: the game draws its second frame."""
        return wait_for(lambda: self._white_corners(), timeout, "the game's second frame")

    def _white_corners(self):
        img = self.grab()
        return img if all(tuple(img[y, x]) == WHITE for x, y in
                          ((0, 0), (639, 0), (0, 639), (639, 639))) else None

    def player(self, img=None):
        """The centre of the white disc inside the arena, as an offset from (320, 320)."""
        return player_in(self.grab() if img is None else img)

    def white_in_arena(self):
        """How many white pixels the arena holds: one player disc is about 800."""
        img = self.grab()
        ys, xs = np.mgrid[0:640, 0:640]
        inside = (xs + 0.5 - 320) ** 2 + (ys + 0.5 - 320) ** 2 < 300 ** 2
        return int((np.all(img == WHITE, axis=2) & inside).sum())

    def distance(self):
        p = self.player()
        return None if p is None else float(np.hypot(*p))

    def key(self, action, name):
        self.server.xdotool(action, name)


class Case(unittest.TestCase):
    server_size = (1280, 1024)

    @classmethod
    def setUpClass(cls):
        cls.server = XServer(*cls.server_size)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def game(self, levels, **kw):
        g = Game(self.server, levels, **kw)
        self.addCleanup(g.close)
        return g


def colour(img, x, y):
    return tuple(int(c) for c in img[y, x])
