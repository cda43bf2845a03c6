#!/usr/bin/python3
"""The Windows build as a player meets it, under Wine in Xvfb with openbox: the window suite
of window_test.py pointed at orbit.exe, the cases where Windows differs, the zip, and the
frames of scripted games compared with the Linux build's.

Wine keeps one server per prefix, bound to the display it first met: every X server of these
tests gets a Wine server of its own, started quietly (Wine's helper processes outlive the
program that started them and would hold on to its pipes) and stopped with the X server.

Run alone, in tests/, after scripts/build-windows.sh and a native build in build/:
  /usr/bin/python3 -m unittest -v wine_test
(ORBIT_WINDOWS_BUILD and ORBIT_NATIVE_BUILD name other build folders.)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOWS = os.path.abspath(os.environ.get("ORBIT_WINDOWS_BUILD",
                                         os.path.join(HERE, "../build-windows/orbit")))
NATIVE = os.path.abspath(os.environ.get("ORBIT_NATIVE_BUILD", os.path.join(HERE, "../build")))
HELPERS = os.path.join(WINDOWS, "tests/wine")
os.environ["ORBIT_BIN"] = os.path.join(WINDOWS, "orbit.exe")
os.environ["ORBIT_RUNNER"] = "wine"
os.environ.setdefault("WINEPREFIX", os.path.join(os.path.dirname(WINDOWS), "wine"))
os.environ.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")

from Xlib import X  # noqa: E402

import pad_test  # noqa: E402
import window_test  # noqa: E402
import xharness  # noqa: E402
from scripted_games import plan_runs, plan_text, scripted_games  # noqa: E402,F401
from xharness import EMPTY, EOL, FAR_COIN, Case, level, wait_for  # noqa: E402
# The window suite, run here against orbit.exe; the classes below replace the cases that
# differ on Windows.
from window_test import Endings, Picture, Steering, Window  # noqa: E402,F401

QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Wine:
    """The one Wine server of the prefix, bound to one X server (or to none)."""
    bound = ()  # nothing yet

    @classmethod
    def serve(cls, display):
        if cls.bound == (display,):
            return
        cls.stop()
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display:
            env["DISPLAY"] = display
        subprocess.run(["wineserver", "-p"], env=env, check=True, timeout=60, **QUIET)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=env, check=True, timeout=300, **QUIET)
        cls.bound = (display,)

    @classmethod
    def stop(cls):
        # Also a server that a Wine program started for itself while none was bound.
        subprocess.run(["wineserver", "-k"], timeout=60, **QUIET)
        subprocess.run(["wineserver", "-w"], timeout=60, **QUIET)
        cls.bound = ()


class WineXServer(xharness.XServer):
    """An Xvfb with openbox (Wine waits two seconds for each window it destroys where no
    window manager runs) and a Wine server of its own."""

    def __init__(self, width=1280, height=1024, window_manager=True):
        super().__init__(width, height, window_manager)
        Wine.serve(self.name)

    def close(self):
        Wine.stop()
        super().close()


xharness.XServer = window_test.XServer = WineXServer


def setUpModule():
    Wine.serve(None)


def tearDownModule():
    Wine.stop()


def wine(*args, timeout=120, **kw):
    return subprocess.run(["wine", *args], capture_output=True, timeout=timeout, **kw)


class SameFrames(unittest.TestCase):
    """frame-hashes plays a game headless from a key plan and prints a fingerprint of every
    frame shown, then the ending: the Windows build must print what the Linux build prints."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="orbit-frames-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def both(self, *args):
        """frame-hashes' output from the Linux build and from the Windows build."""
        native = subprocess.run([os.path.join(NATIVE, "tests/frame-hashes"), *args],
                                capture_output=True, check=True, timeout=300).stdout
        Wine.serve(None)
        r = wine(os.path.join(HELPERS, "frame-hashes.exe"), *args, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        return native.decode().splitlines(), r.stdout.replace(b"\r\n", b"\n").decode().splitlines()

    def assertSameLines(self, linux, windows):
        first = next((i for i, (a, b) in enumerate(zip(linux, windows)) if a != b), None)
        self.assertIsNone(first, f"line {first} differs: {linux[first]} on Linux, "
                                 f"{windows[first]} on Windows" if first is not None else "")
        self.assertEqual(len(windows), len(linux))

    def test_scripted_games_give_the_same_frames(self):
        endings = set()
        for name, files in scripted_games(self.tmp).items():
            with self.subTest(name):
                linux, windows = self.both(*files)
                self.assertSameLines(linux, windows)
                endings.add(linux[-1])
        self.assertEqual(endings, {"ending game-complete", "ending speed-out", "ending quit",
                                   "ending obstacle", "error Error reading from stream"})

    def test_player_positions_agree_at_every_radius(self):
        # sin and cos come from different maths libraries on the two systems.
        for start in ("0", "532.956909", "2277.95142", "100000.5"):
            with self.subTest(start):
                linux, windows = self.both("--positions", start)
                self.assertSameLines(linux, windows)
                self.assertGreater(len(linux), 1990)


def objdump(path):
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True,
                          text=True, check=True).stdout


def rgba(png_bytes):
    """The pixels of a PNG as raw RGBA bytes (ImageMagick)."""
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png_bytes,
                          capture_output=True, check=True).stdout


class Pads(pad_test.Pads):
    """The pad cases of pad_test.py with the Windows build's pad-play, under openbox."""
    runner = ("wine",)
    program = os.path.join(HELPERS, "pad-play.exe")
    window_manager = True


class Package(unittest.TestCase):
    ZIPS = glob.glob(os.path.join(WINDOWS, "orbit-*-windows-x86_64.zip"))
    # What Windows itself provides: no DLL of ours or of MinGW's may be needed beside them.
    SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
                   "ole32.dll", "oleaut32.dll", "setupapi.dll", "shell32.dll", "user32.dll",
                   "version.dll", "winmm.dll"}

    def test_zip_holds_both_programs_the_levels_and_a_readme(self):
        self.assertEqual(len(self.ZIPS), 1, self.ZIPS)
        with zipfile.ZipFile(self.ZIPS[0]) as z:
            names = sorted(z.namelist())
            folder = os.path.basename(self.ZIPS[0])[:-len(".zip")] + "/"
            self.assertEqual(names, [folder] + [folder + n for n in (
                "1", "2", "LICENSE.txt", "README.txt", "orbit-level.exe", "orbit.exe")])
            for name in ("1", "2"):
                with open(os.path.join(NATIVE, name), "rb") as f:
                    self.assertEqual(z.read(folder + name), f.read(), name)
            for name in ("README.txt", "LICENSE.txt"):
                text = z.read(folder + name)
                self.assertNotIn(b"\n", text.replace(b"\r\n", b""), f"{name}: LF without CR")
            readme = z.read(folder + "README.txt").split(b"\r\n")
            self.assertIn(b"orbit.exe", b"\n".join(readme))
            self.assertEqual(readme[1], b"=" * len(readme[0]), "the title's underline")
            with open(os.path.join(HERE, "../LICENSE"), "rb") as f:
                self.assertEqual(z.read(folder + "LICENSE.txt"), f.read().replace(b"\n", b"\r\n"))
            with open(os.path.join(WINDOWS, "orbit.exe"), "rb") as f:
                self.assertEqual(z.read(folder + "orbit.exe"), f.read())

    def test_level_tool_opens_names_outside_the_ansi_code_page(self):
        # Under a Western code page (1252, Wine's for the C locale), "ж" has no ANSI form: the
        # tool works in UTF-8. (C.UTF-8 also makes Wine name the files in UTF-8.)
        d = tempfile.mkdtemp(prefix="orbit-names-")
        self.addCleanup(shutil.rmtree, d, True)
        name = "Jörg ж"
        with open(os.path.join(d, name + ".txt"), "w") as f:
            f.write("coin 320 100\nobstacle 500 320\n")
        tool = os.path.join(WINDOWS, "orbit-level.exe")
        env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
        packed = wine(tool, "pack", name + ".txt", name, cwd=d, env=env)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        with open(os.path.join(d, name), "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("01 01 40 01 64 00 f4 01 40 01"))
        checked = wine(tool, "check", name, cwd=d, env=env)
        self.assertTrue(checked.stdout.startswith(name.encode() + b": 1 coin"), checked.stdout)
        missing = wine(tool, "dump", name + " nicht da", cwd=d, env=env)
        self.assertEqual(missing.returncode, 1)
        self.assertIn(f"cannot read {name} nicht da: ".encode(), missing.stderr)

    def test_programs_need_only_windows_own_dlls(self):
        for name, subsystem in (("orbit.exe", "(Windows GUI)"), ("orbit-level.exe",
                                                                  "(Windows CUI)")):
            with self.subTest(name):
                info = objdump(os.path.join(WINDOWS, name))
                self.assertRegex(info, r"Subsystem\s+\S+\s+" + re.escape(subsystem))
                dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", info)}
                self.assertTrue(dlls, "no imports found")
                self.assertLessEqual(dlls, self.SYSTEM_DLLS)

    def test_icon_resource_is_the_rasterisers_drawing(self):
        with tempfile.TemporaryDirectory() as tmp:
            ico = os.path.join(tmp, "orbit.ico")
            subprocess.run(["wrestool", "--extract", "--type=14", f"--output={ico}",
                            os.path.join(WINDOWS, "orbit.exe")], check=True)
            subprocess.run(["icotool", "--extract", f"--output={tmp}", ico], check=True)
            sizes = set()
            for name in os.listdir(tmp):
                m = re.match(r"orbit_\d+_(\d+)x\1x32\.png$", name)
                if not m:
                    continue
                size = int(m.group(1))
                sizes.add(size)
                subprocess.run([os.path.join(NATIVE, "dist/make-icon"), str(size),
                                os.path.join(tmp, f"native-{size}.png")], check=True)
                with open(os.path.join(tmp, name), "rb") as a, \
                        open(os.path.join(tmp, f"native-{size}.png"), "rb") as b:
                    self.assertEqual(rgba(a.read()), rgba(b.read()), f"{size} x {size}")
            self.assertEqual(sizes, {16, 24, 32, 48, 64, 256})


class Errors(window_test.Errors):
    @unittest.skip("Wine runs as the owner of its prefix, and root reads every file")
    def test_a_level_file_that_may_not_be_read(self):
        pass

    def test_a_folder_in_place_of_a_level_file(self):
        g = self.game({"1": EMPTY})
        os.mkdir(os.path.join(g.dir, "2"))
        self.assertEqual(g.wait_exit(10), 255)
        self.assertEqual(g.stderr(), b'Cannot open level file "2": Is a directory (in %s)%s'
                         % (g.folder().encode(), EOL))

    def test_no_display(self):
        # Wine with no X server at all: its windows cannot be made.
        Wine.serve(None)
        try:
            super().test_no_display()
        finally:
            Wine.serve(self.server.name)


class StartedLikeFromExplorer(Case):
    """The game started as Explorer starts it, with no standard error: what a player sees,
    and the exit code as Windows keeps it (all 32 bits)."""

    def launch(self, levels):
        folder = tempfile.mkdtemp(prefix="orbit-explorer-")
        self.addCleanup(shutil.rmtree, folder, True)
        shutil.copy(window_test.ORBIT, folder)
        for name, data in levels.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        # Its output goes to a file: the game, blocked in a message box, could outlive it.
        self.out = os.path.join(folder, "launch.out")
        with open(self.out, "wb") as out:
            proc = subprocess.Popen(["wine", os.path.join(HELPERS, "windows-launch.exe"),
                                     "orbit.exe"], cwd=folder, stdout=out, stderr=out,
                                    env=dict(os.environ, DISPLAY=self.server.name))

        def end():
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.addCleanup(end)
        return proc

    def exit_code(self, proc, timeout=10):
        try:
            status = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the game still runs after {timeout} s") from None
        with open(self.out, "rb") as f:
            out = f.read()
        self.assertEqual(status, 0, out)
        m = re.fullmatch(rb"exit code (\d+)\r?\n", out)
        self.assertTrue(m, out)
        return int(m.group(1))

    def dialog(self):
        """The message box, once it shows: a window named "orbit" that is not the game's."""
        def find():
            for w in xharness.all_windows(self.server.root):
                try:
                    if (w.get_wm_name() == "orbit" and
                            w.get_attributes().map_state == X.IsViewable and
                            w.get_geometry().height < 300):
                        return w
                except Exception:  # a window that went away meanwhile
                    continue
            return None

        return wait_for(find, 15, "the message box")

    def test_a_missing_level_file_is_shown_in_a_message_box(self):
        proc = self.launch({})
        box = self.dialog()
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "the game ended before the box was closed")
        box.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.server.x.sync()
        self.server.xdotool("key", "Return")
        self.assertEqual(self.exit_code(proc), 0xFFFFFFFF)  # -1

    def test_the_read_error_and_the_endings_show_no_box(self):
        cases = {"a level file one byte short": ({"1": level(coins=[(5, 6)])[:-1]},
                                                 0xFFFFFFFF),
                 "two empty levels": ({"1": EMPTY, "2": EMPTY}, 0)}
        for name, (levels, code) in cases.items():
            with self.subTest(name):
                self.assertEqual(self.exit_code(self.launch(levels)), code)


class TimerResolution(Case):
    """Wine's relay trace of the game's calls to the timer and window functions: the timer is
    raised before the window opens and restored after it has closed, once, by the game."""
    CALLS = "winmm.timeBeginPeriod;winmm.timeEndPeriod;user32.CreateWindowExW;user32.DestroyWindow"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        wine("reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
             "/d", cls.CALLS, "/f", check=True, env=dict(os.environ, DISPLAY=cls.server.name))

    @classmethod
    def tearDownClass(cls):
        wine("reg", "delete", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/f",
             env=dict(os.environ, DISPLAY=cls.server.name))
        super().tearDownClass()

    def test_raised_for_the_whole_life_of_the_window(self):
        cases = {"an ending": ({"1": EMPTY, "2": EMPTY}, 0),
                 "a missing level file": ({"1": EMPTY}, 255)}
        env = dict(os.environ, DISPLAY=self.server.name, WINEDEBUG="+relay")
        for name, (levels, status) in cases.items():
            with self.subTest(name):
                g = self.game(levels, env=env)
                self.assertEqual(g.wait_exit(20), status)
                calls = re.findall(rb"Call (\w+\.\w+)\(([^)]*)\)", g.stderr())
                rets = re.findall(rb"Ret  user32\.CreateWindowExW\(\) retval=(\w+)",
                                  g.stderr())
                names = [c.decode() for c, _ in calls]
                self.assertEqual(names.count("winmm.timeBeginPeriod"), 1, names)
                self.assertEqual(names.count("winmm.timeEndPeriod"), 1, names)
                self.assertEqual(calls[0], (b"winmm.timeBeginPeriod", b"00000001"))
                self.assertEqual(calls[-1], (b"winmm.timeEndPeriod", b"00000001"))
                # The game's window is made and destroyed in between.
                creates = [i for i, (c, args) in enumerate(calls)
                           if c == b"user32.CreateWindowExW" and b'L"SDL_app"' in args]
                self.assertEqual(len(creates), 1, names)
                made_before = [c for c, _ in calls[:creates[0]]].count(b"user32.CreateWindowExW")
                self.assertIn((b"user32.DestroyWindow", rets[made_before]), calls)


class KeysAtTheReturnOfTheFocus(window_test.KeysAtTheReturnOfTheFocus):
    """The focus cases of window_test.py: the game is stopped while the focus comes back and
    the keys change, then takes it all in at once; on Windows the keys held through are read
    from the system's own key state."""

    def setUp(self):
        # A case that starts an X server of its own leaves Wine bound to none when it closes
        # it: the server of the class again.
        Wine.serve(self.server.name)
        super().setUp()


class StartUp(Case):
    def test_finds_its_levels_when_started_from_another_folder(self):
        elsewhere = tempfile.mkdtemp(prefix="orbit-elsewhere-")
        self.addCleanup(os.rmdir, elsewhere)
        # Level 1 lies only beside the game; its read error shows that it was found.
        g = self.game({"1": b"\x01"}, cwd=elsewhere)
        self.assertEqual(g.wait_exit(10), 255)
        self.assertEqual(g.stderr(), b"Error reading from stream")


class WindowEvents(Case):
    # The same as on Linux; the close request has a case of its own (Windows has no SIGTERM).
    test_focus_loss_releases_a_held_key = \
        window_test.WindowEvents.test_focus_loss_releases_a_held_key

    def test_close_button_and_alt_f4_are_ignored(self):
        g = self.game({"1": FAR_COIN})
        w = g.window()
        g.wait_for_play()
        # The close button, as the window manager reports a click on it.
        self.server.request_close(w)
        self.still_playing(g)
        # Alt+F4, with the game's window focused.
        w.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.server.x.sync()
        g.key("key", "alt+F4")
        self.still_playing(g)
        g.key("key", "Escape")
        self.assertEqual(g.wait_exit(5), 0)
        self.assertEqual(g.stderr(), b"")

    def still_playing(self, g):
        before = g.player()
        wait_for(lambda: g.player() is not None and g.player() != before, 5, "a later frame")
        time.sleep(0.3)
        self.assertTrue(g.running())
        self.assertIsNotNone(g.player())


def angles_of_frames(count):
    """The orbit angle after each of the first `count` frames of a level, as the game's rules
    turn it (the Linux build's frame-hashes): [0] is before the first frame."""
    out = subprocess.run([os.path.join(NATIVE, "tests/frame-hashes"), "--angles", str(count)],
                         capture_output=True, text=True, check=True).stdout
    return np.array([float(np.float32(line)) for line in out.split()])


class Pacing(Case):
    """A level that cannot be won times out in its 2000th frame. Which frame the window shows
    follows from the player's angle, so sampling the window tells when each frame came."""

    def test_a_time_out_keeps_sixty_frames_a_second(self):
        g = self.game({"1": FAR_COIN})
        other_work = xharness.OtherWork()
        g.wait_for_play()
        playing = time.monotonic()  # the second frame is on show
        # A wide orbit shows the angle finely: a pixel is a quarter of a degree out there.
        g.key("keydown", "a")
        try:
            wait_for(lambda: (g.distance() or 0) > 220, 10, "the player to move outward")
        finally:
            g.key("keyup", "a")
        table = angles_of_frames(2000)
        samples, last, turns = [], None, 0.0
        while g.running():
            try:
                img = g.grab()
            except Exception:  # the window has just closed
                continue
            now = time.monotonic()
            p = g.player(img)
            if p is None or np.hypot(*p) < 200:
                continue
            angle = float(np.degrees(np.arctan2(p[1], p[0])))
            if last is None:
                # The first sample's whole turns: those that put it nearest the frame that
                # the time since the second frame suggests.
                guess = 2 + (now - playing) * 60
                turns = min((360 * k for k in range(8)), key=lambda t: abs(
                    np.interp(angle + t, table, np.arange(len(table))) - guess))
            elif angle + turns < last - 180:
                turns += 360
            last = angle + turns
            samples.append((now, last))
        ended = time.monotonic()
        self.assertEqual(g.proc.wait(), 0)
        times = np.array([t for t, _ in samples])
        frames = np.interp([a for _, a in samples], table, np.arange(len(table)))
        # Near the end the player hardly moves: its angle no longer tells one frame from the
        # next.
        last_frame = frames.max()
        times, frames = times[frames < 1900], frames[frames < 1900]
        # The frame on show, as a function of time: a straight line at 60 frames a second.
        slope, start = np.polyfit(times, frames, 1)
        period_ms = 1000 / slope
        late_ms = (slope * times + start - frames).max() * period_ms
        first = (0 - start) / slope  # when the first frame showed, by the line
        print(f"\npacing under Wine: {len(samples)} samples, frame period {period_ms:.3f} ms, "
              f"worst lag behind the line {late_ms:.1f} ms, last sampled frame "
              f"{last_frame:.0f}, first frame to exit {ended - first:.2f} s",
              file=sys.stderr)
        self.assertGreater(last_frame, 1990)
        # Frames come late, and the window is sampled less often, on a machine busy with other
        # work: the timing is only judged when the game and the test had the machine's time.
        if not other_work.free():
            return
        self.assertGreater(len(samples), 300)
        # Measured here: periods of 16.66-16.70 ms, lags of 25-46 ms (the grab itself takes
        # about one frame), 33.33-33.42 s from the first frame to the end (1999 frames take
        # 33.32 s; Wine takes a little to end a process).
        self.assertAlmostEqual(period_ms, 1000 / 60, delta=0.15)
        self.assertLess(late_ms, 60)
        self.assertGreater(ended - first, 33.2)
        self.assertLess(ended - first, 34.0)


if __name__ == "__main__":
    unittest.main()
