#!/usr/bin/python3
"""The game as a player meets it: the real executable in a real X server (Xvfb), driven with
real key events, watched through its window's pixels, its exit status and its standard error.

Each case copies the game into a fresh folder with level files written for that case and runs
it there. Every wait has a deadline; nothing sleeps a fixed time to let something happen.

Run alone:  ORBIT_BIN=build/orbit /usr/bin/python3 -m unittest -v window_test   (in tests/)
Screenshot: ORBIT_BIN=build/orbit /usr/bin/python3 tests/window_test.py screenshot OUT.png
"""

import contextlib
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np
import Xlib.error
from Xlib import X

import xharness

from xharness import (BLACK, EMPTY, EOL, FAR_COIN, ORBIT, RED, START, WHITE, YELLOW, Case,
                      Game, OtherWork, XServer, colour, game_folder, level, player_in,
                      wait_for)


class Window(Case):
    def test_centred_640_by_640_and_not_resizable(self):
        for width, height, wm in ((1280, 1024, False), (1025, 777, False), (1280, 1024, True)):
            with self.subTest(f"{width}x{height}" + (" with a window manager" if wm else "")):
                server = XServer(width, height, window_manager=wm)
                try:
                    g = Game(server, {"1": FAR_COIN})
                    try:
                        w = g.window()
                        geometry = w.get_geometry()
                        self.assertEqual((geometry.width, geometry.height), (640, 640))
                        # A window manager may place it late; the game puts it back.
                        centre = (width // 2 - 320, height // 2 - 320)
                        wait_for(lambda: g.client_origin() == centre, 2,
                                 f"the client area at {centre}, not {g.client_origin()}")
                        hints = w.get_wm_normal_hints()
                        self.assertTrue(hints.flags & 0x30, "no minimum and maximum size")
                        self.assertEqual((hints.min_width, hints.min_height), (640, 640))
                        self.assertEqual((hints.max_width, hints.max_height), (640, 640))
                        self.assertEqual(w.get_wm_name(), "orbit")
                    finally:
                        g.close()
                finally:
                    server.close()


class Picture(Case):
    def test_arena_player_coins_and_obstacles(self):
        coins = [(320, 100), (500, 320)]
        obstacles = [(140, 320), (320, 540)]
        # The far coin keeps the level going; the others are out of the player's reach.
        g = self.game({"1": level(coins=coins + [(1000, 1000)], obstacles=obstacles)})
        img = g.wait_for_play()
        for x, y in ((20, 20), (620, 20), (20, 620), (620, 620), (639, 320)):
            self.assertEqual(colour(img, x, y), WHITE, (x, y))
        for x, y in ((12, 320), (320, 12), (627, 320), (200, 200), (450, 450)):
            self.assertEqual(colour(img, x, y), BLACK, (x, y))
        for x, y in coins:
            for dx, dy in ((0, 0), (-9, 0), (9, 0), (0, -9), (0, 9)):
                self.assertEqual(colour(img, x + dx, y + dy), YELLOW, (x + dx, y + dy))
            self.assertEqual(colour(img, x - 10, y - 10), BLACK)  # round, not square
            self.assertEqual(colour(img, x + 11, y), BLACK)
        for x, y in obstacles:
            for dx, dy in ((0, 0), (-10, -10), (9, -10), (-10, 9), (9, 9)):
                self.assertEqual(colour(img, x + dx, y + dy), RED, (x + dx, y + dy))
            self.assertEqual(colour(img, x + 10, y), BLACK)
        dx, dy = g.player(img)
        self.assertAlmostEqual(float(np.hypot(dx, dy)), 15, delta=1.5)


class Steering(Case):
    def test_a_moves_the_player_outward(self):
        g = self.game({"1": FAR_COIN})
        g.wait_for_play()
        self.assertLess(g.distance(), 17)
        g.key("keydown", "a")
        try:
            wait_for(lambda: (g.distance() or 0) > 60, 10, "the player to move outward")
        finally:
            g.key("keyup", "a")
        # One disc, and no trail of where it has been.
        self.assertAlmostEqual(g.white_in_arena(), 804, delta=60)
        # Let go, the radius stays where it is.
        d = g.distance()
        time.sleep(0.2)
        self.assertAlmostEqual(g.distance(), d, delta=2)

    def test_s_carries_the_player_through_the_centre(self):
        g = self.game({"1": FAR_COIN})
        g.wait_for_play()
        g.key("keydown", "s")
        try:
            # Only S is held, so the distance can only fall to 0 and grow again on the
            # other side of the centre.
            def near_centre():
                d = g.distance()
                return d is not None and d < 10  # for 20 frames on the way through

            wait_for(near_centre, 10, "the player to reach the centre")
            wait_for(lambda: (g.distance() or 0) > 40, 10, "the player to come out again")
        finally:
            g.key("keyup", "s")


class Endings(Case):
    def test_each_ending_exits_with_status_zero(self):
        cases = {
            "an obstacle on the start position": {"1": level(obstacles=[START])},
            "two empty levels": {"1": EMPTY, "2": EMPTY},
        }
        for name, levels in cases.items():
            with self.subTest(name):
                g = self.game(levels)
                self.assertEqual(g.wait_exit(10), 0, g.stderr())
                self.assertEqual(g.stderr(), b"")

    def test_a_tap_of_esc_quits(self):
        g = self.game({"1": FAR_COIN})
        g.wait_for_play()
        g.key("key", "Escape")  # pressed and released at once, between two frames
        self.assertEqual(g.wait_exit(5), 0)
        self.assertEqual(g.stderr(), b"")

    def test_last_coin_of_level_one_loads_level_two(self):
        # Level 2 is a byte short, so its read error proves that it was opened.
        g = self.game({"1": level(coins=[(320, 335)]), "2": level(coins=[(5, 6)])[:-1]})
        self.assertEqual(g.wait_exit(10), 255)
        self.assertEqual(g.stderr(), b"Error reading from stream")


class TimeOut(Case):
    def test_a_level_that_cannot_be_completed_ends_after_33_seconds(self):
        g = self.game({"1": FAR_COIN})
        other_work = OtherWork()
        g.window()
        shown = time.monotonic()
        self.assertEqual(g.wait_exit(60), 0)
        took = time.monotonic() - shown
        # 1999 frames at 60 per second: 33.3 s. No machine makes them come sooner; a machine
        # busy with other work makes them come later.
        self.assertGreater(took, 32.5)
        if other_work.free():
            self.assertLess(took, 40)


class Errors(Case):
    def test_level_file_errors(self):
        cases = {
            "one byte short": ({"1": level(coins=[(5, 6)])[:-1]}, b"Error reading from stream"),
            "empty": ({"1": b""}, b"Error reading from stream"),
            "missing": ({},
                        b'Cannot open level file "1": No such file or directory (in {})' + EOL),
            "second missing": ({"1": EMPTY},
                               b'Cannot open level file "2": No such file or directory (in {})'
                               + EOL),
        }
        for name, (levels, stderr) in cases.items():
            with self.subTest(name):
                g = self.game(levels)
                self.assertEqual(g.wait_exit(10), 255)
                self.assertEqual(g.stderr(), stderr.replace(b"{}", g.folder().encode()))

    def test_a_level_file_that_may_not_be_read(self):
        # Root reads every file, so the game runs as nobody when the tests run as root.
        wrap = ()
        if os.geteuid() == 0:
            wrap = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--")
        g = self.game({"1": EMPTY, "2": EMPTY}, wrap=wrap, modes={"2": 0, ".": 0o755})
        self.assertEqual(g.wait_exit(10), 255)
        self.assertEqual(g.stderr(),
                         b'Cannot open level file "2": Permission denied (in %s)\n' % g.dir.encode())

    def test_no_display(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["XDG_RUNTIME_DIR"] = tempfile.gettempdir()
        # No level files: had the game read one, it would complain about that instead.
        g = self.game({}, env=env)
        self.assertEqual(g.wait_exit(10), 255)
        lines = g.stderr().decode().strip().splitlines()
        self.assertTrue(lines and lines[-1].startswith("Cannot open the game window: "), lines)
        self.assertNotIn("level file", g.stderr().decode())


class HostileStarts(Case):
    """Broken environments end the game cleanly: a message of its own, status 255, no hang."""

    def folder(self, levels):
        """A fresh folder with a copy of the game and the given level files."""
        d = game_folder(levels, "orbit-hostile-")
        self.addCleanup(shutil.rmtree, d, True)
        return d

    def env(self):
        env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
        env["DISPLAY"] = self.server.name
        return env

    def run_game(self, args, **kw):
        return subprocess.run(args, env=kw.pop("env", self.env()), timeout=20, **kw)

    def test_standard_error_closed(self):
        d = self.folder({"1": b""})
        # The X connection must not take descriptor 2, nor the error text go into it.
        r = self.run_game(["sh", "-c", 'exec "$0" 2>&-', os.path.join(d, "orbit")])
        self.assertEqual(r.returncode, 255)

    def test_standard_error_a_pipe_nobody_reads(self):
        d = self.folder({"1": b""})
        p = subprocess.Popen([os.path.join(d, "orbit")], env=self.env(), stderr=subprocess.PIPE)
        p.stderr.close()
        self.assertEqual(p.wait(20), 255)  # not killed by SIGPIPE

    def test_a_level_file_that_is_not_a_regular_file(self):
        d = self.folder({"2": EMPTY})
        os.mkfifo(os.path.join(d, "1"))  # nobody ever writes to it
        r = self.run_game([os.path.join(d, "orbit")], stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 255)
        self.assertEqual(r.stderr,
                         b'Cannot open level file "1": not a regular file (in %s)\n' % d.encode())

    def test_the_games_folder_is_gone(self):
        d = self.folder({"1": EMPTY, "2": EMPTY})
        elsewhere = self.folder({"1": b"\x01"})  # read here, it would say so
        exe = os.open(os.path.join(d, "orbit"), os.O_RDONLY)
        self.addCleanup(os.close, exe)
        shutil.rmtree(d)
        r = self.run_game([f"/proc/self/fd/{exe}"], pass_fds=(exe,), cwd=elsewhere,
                          stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 255)
        self.assertEqual(r.stderr, b'Cannot enter the game\'s folder "%s": No such file or '
                                   b'directory\n' % d.encode())

    def test_a_display_that_cannot_be_reached(self):
        d = self.folder({})
        env = dict(self.env(), DISPLAY=":987", XDG_RUNTIME_DIR=tempfile.gettempdir())
        env.pop("WAYLAND_DISPLAY", None)
        r = self.run_game([os.path.join(d, "orbit")], env=env, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 255)
        self.assertEqual(r.stderr, b'Cannot open the game window: cannot reach the X display '
                                   b'":987"\n')

    def test_the_display_goes_away_during_play(self):
        server = XServer()
        closed = False
        try:
            g = Game(server, {"1": FAR_COIN})
            self.addCleanup(g.close)
            g.window()
            g.wait_for_play()
            server.proc.kill()
            server.proc.wait()
            closed = True
            self.assertEqual(g.wait_exit(10), 255)
            self.assertEqual(g.stderr(), b'orbit lost its display "%s"\n' % server.name.encode())
        finally:
            if not closed:
                server.close()


    def test_an_empty_video_driver_asks_for_none(self):
        env = {k: v for k, v in self.env().items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(SDL_VIDEODRIVER="", XDG_RUNTIME_DIR=tempfile.gettempdir())
        d = self.folder({"1": FAR_COIN})
        r = self.run_game([os.path.join(d, "orbit")], env=env, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 255)
        self.assertEqual(r.stderr.decode().splitlines()[-1],
                         "Cannot open the game window: no display found (is DISPLAY set?)")

    def check_short_of_memory(self, r, err):
        """A run under an address-space limit ended as the game ends, or in its own words:
        status 0, or 255 with a line "Cannot ...", or the system's loader refusing the
        program before it runs. Never an abort. Returns the game's line, if it said one."""
        self.assertNotIn("terminate called", err)
        self.assertNotIn("Unexpected error", err)
        self.assertNotIn("Assertion", err)
        if r == 127 and "error while loading shared libraries" in err:
            return None  # the system's loader, before the game runs
        self.assertIn(r, (0, 255))
        if r == 255:
            self.assertRegex(err.splitlines()[-1], r"^Cannot ")
            return err.splitlines()[-1]
        self.assertEqual(err, "")
        return None

    def limited(self, kib):
        return ("prlimit", f"--as={kib << 10}", "--")

    def test_short_of_address_space_it_says_so(self):
        # From limits where the system cannot even load the program to ones where the game
        # plays a level that is won in its first frame and an empty level 2 (the game ends in
        # frame 2, after a level change): every run ends with a line of the game's own or
        # with its play, never with an abort. A mebibyte at a time first, then 64 KiB at a
        # time around the first limit the game is played under: there the window opens, the
        # controllers are started after the first frame and what is left must still close
        # the window and the display (the X library aborts when it is short of memory).
        import resource
        d = self.folder({"1": level(coins=[START]), "2": EMPTY})

        def run(kib):
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))
            r = self.run_game([os.path.join(d, "orbit")], stderr=subprocess.PIPE,
                              preexec_fn=limit)
            err = r.stderr.decode(errors="replace")
            line = None
            with self.subTest(kib=kib, status=r.returncode, stderr=err[-200:]):
                line = self.check_short_of_memory(r.returncode, err)
            return r.returncode, line

        said = set()
        played = None
        for mib in range(16, 48):
            status, line = run(mib << 10)
            said.add(line)
            if status == 0 and played is None:
                played = mib << 10
        self.assertIn("Cannot run the game: not enough memory", said)
        self.assertIsNotNone(played, "the game was never played under 48 MiB")
        for kib in range(played - 2048, played + 1024, 64):
            status, _ = run(kib)
            if kib >= played:
                self.assertEqual(status, 0, f"not played under {kib} KiB")

    def test_short_of_address_space_esc_still_ends_the_game(self):
        # The same walk for a game ended by Esc while it plays: the controllers are open
        # and frames have gone to the window when the way out begins.
        def playing(g):
            try:
                return g.wait_for_play(0)
            except (AssertionError, Xlib.error.XError):
                return None  # not yet, or the window went away with the game

        def outcome(kib):
            g = self.game({"1": FAR_COIN}, wrap=self.limited(kib))
            wait_for(lambda: not g.running() or xharness.find_window(self.server, g.proc.pid),
                     20, "the game's window or its end")
            escaped = False
            if g.running():
                wait_for(lambda: not g.running() or playing(g), 20,
                         "the game's second frame or its end")
                if g.running():
                    g.key("key", "Escape")
                    escaped = True
            status = g.wait_exit(10)
            with self.subTest(kib=kib, status=status, escaped=escaped):
                self.check_short_of_memory(status, g.stderr().decode(errors="replace"))
            return status == 0 and escaped

        first = next((mib << 10 for mib in range(20, 48) if outcome(mib << 10)), None)
        self.assertIsNotNone(first, "no game ended by Esc under 48 MiB")
        ended = [kib for kib in range(first - 2048, first + 1024, 64) if outcome(kib)]
        self.assertTrue(all(kib in ended for kib in range(first, first + 1024, 64)), ended)

    def test_a_folder_path_longer_than_the_system_names(self):
        # Folders nested past PATH_MAX, made and entered one at a time, as no call takes the
        # whole path.
        d = self.folder({})
        with open(os.path.join(d, "orbit"), "rb") as f:
            game = f.read()
        fd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
        for _ in range(25):
            os.mkdir("x" * 200, dir_fd=fd)
            inner = os.open("x" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = inner
        self.addCleanup(os.close, fd)
        out = os.open("orbit", os.O_WRONLY | os.O_CREAT, 0o755, dir_fd=fd)
        os.write(out, game)
        os.close(out)
        r = self.run_game(["./orbit"], preexec_fn=lambda: os.fchdir(fd), pass_fds=(fd,),
                          stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 255)
        self.assertEqual(r.stderr, b"Cannot find the folder that holds the game: "
                                   b"File name too long\n")

    def test_centred_on_screens_smaller_than_the_window(self):
        # Half the screen less half the window, halves rounded toward zero: an odd screen's
        # overhang is the same whole pixels on both sides.
        for width, height, corner in ((601, 601, (-20, -20)), (639, 500, (-1, -70))):
            with self.subTest(f"{width}x{height}"):
                server = XServer(width, height)
                try:
                    g = Game(server, {"1": FAR_COIN})
                    try:
                        g.window()
                        wait_for(lambda: g.client_origin() == corner, 2,
                                 f"the client area at {corner}, not {g.client_origin()}")
                    finally:
                        g.close()
                finally:
                    server.close()

class StartUp(Case):
    def test_finds_its_levels_from_another_folder_and_through_a_symlink(self):
        elsewhere = tempfile.mkdtemp(prefix="orbit-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)

        def link(game):
            path = os.path.join(elsewhere, "orbit-link")
            if os.path.lexists(path):
                os.remove(path)
            os.symlink(game.exe, path)
            return path

        for exe in (None, link):
            with self.subTest("symlink" if exe else "direct"):
                # Level 1 lies only beside the game; its read error shows it was found.
                g = self.game({"1": b"\x01"}, exe=exe, cwd=elsewhere)
                self.assertEqual(g.wait_exit(10), 255)
                self.assertEqual(g.stderr(), b"Error reading from stream")


def other_window(case):
    """A second window to take the focus: unmanaged, so that a window manager does not give it
    the focus as it appears."""
    other = case.server.root.create_window(0, 0, 50, 50, 0, X.CopyFromParent,
                                           override_redirect=True)
    other.map()
    case.server.x.sync()
    case.addCleanup(other.destroy)
    return other


def hold_a_and_switch_away(case):
    """A game whose player A has carried outward, with A still held as another window takes
    the focus. The caller lets go of A."""
    g = case.game({"1": FAR_COIN})
    g.window()
    g.wait_for_play()
    other = other_window(case)
    g.key("keydown", "a")
    case.addCleanup(g.key, "keyup", "a")  # whatever happens, A is let go in the end
    wait_for(lambda: (g.distance() or 0) > 40, 10, "the player to move outward")
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    case.server.x.sync()
    return g


def settled_distance(g):
    """The player's distance from the centre once it stays put for three frames."""
    before = g.distance()
    time.sleep(0.05)  # three frames
    after = g.distance()
    return after if after is not None and abs(after - before) < 1 else None


class WindowEvents(Case):
    def test_close_request_is_ignored_and_sigterm_ends_the_game(self):
        g = self.game({"1": FAR_COIN})
        w = g.window()
        g.wait_for_play()
        self.server.request_close(w)
        # Still playing a while later: the picture keeps changing and the process lives.
        before = g.player()
        wait_for(lambda: g.player() is not None and g.player() != before, 5, "a later frame")
        self.assertTrue(g.running())
        g.proc.send_signal(signal.SIGTERM)
        self.assertEqual(g.wait_exit(5), -signal.SIGTERM)

    def test_focus_loss_releases_a_held_key(self):
        g = hold_a_and_switch_away(self)
        try:
            # Once the game has taken in the change of focus, the radius stops growing.
            held = wait_for(lambda: settled_distance(g), 10, "the radius to stop growing")
            time.sleep(0.3)  # ~18 frames: A would have moved it that many pixels
            self.assertAlmostEqual(g.distance(), held, delta=2)
            # Back in the game with A still down, X auto-repeats it (after 660 ms); the key
            # still reads as released.
            self.server.focus(g.window())
            time.sleep(1.2)
            self.assertAlmostEqual(g.distance(), held, delta=2)
            # It must be let go and pressed anew.
            g.key("keyup", "a")
            g.key("keydown", "a")
            wait_for(lambda: (g.distance() or 0) > held + 20, 10, "the player to steer again")
        finally:
            g.key("keyup", "a")

    def test_a_key_held_away_while_another_is_typed_there_counts_when_pressed_anew(self):
        # A typed in the other program's window stops X's auto-repeat of the held key; back
        # in the game, the key is let go and pressed anew (as after Alt+Tab): it steers at
        # once, without a second press.
        g = hold_a_and_switch_away(self)
        try:
            g.key("key", "b")  # typed in the other window
            self.server.focus(g.window())
            time.sleep(0.3)  # ~18 frames: the game has taken in the focus with A still down
            g.key("keyup", "a")
            held = wait_for(lambda: settled_distance(g), 10, "the radius to stay put")
            g.key("keydown", "a")
            wait_for(lambda: (g.distance() or 0) > held + 20, 3, "the player to steer again")
        finally:
            g.key("keyup", "a")

@contextlib.contextmanager
def suspended(g):
    """The game stopped (SIGSTOP) while the block runs: what the X server sends meanwhile
    waits in its connection, and the game takes it all in at its next key query, in one frame,
    once it goes on."""
    g.proc.send_signal(signal.SIGSTOP)
    stat = f"/proc/{g.proc.pid}/stat"

    def stopped():
        with open(stat) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"

    wait_for(stopped, 5, "the game to stop")
    try:
        yield
    finally:
        g.proc.send_signal(signal.SIGCONT)


def hold_away(case, key, seconds=0.8):
    """A game in play with `key` held down while a second window has the focus, by default
    long enough for X to auto-repeat it there. The key is let go in the end, whatever
    happens."""
    g = case.game({"1": FAR_COIN})
    g.window()
    g.wait_for_play()
    other = other_window(case)
    other.set_input_focus(X.RevertToParent, X.CurrentTime)
    case.server.x.sync()
    g.key("keydown", key)
    case.addCleanup(g.key, "keyup", key)
    time.sleep(seconds)  # X auto-repeats after 660 ms
    return g


class KeysAtTheReturnOfTheFocus(Case):
    """Keys are judged as they were when the focus came back, whenever the game takes the
    events in: the game is stopped while the focus returns and the keys change, and then takes
    it all in within one frame."""

    def give_focus(self, g):
        self.server.focus(g.window())

    def test_a_press_just_after_the_focus_returns_counts(self):
        # Whatever is held through the return: B, whose bit of the keymap is in another byte
        # than A's, or S, whose bit is the one after A's in the same byte (keycodes 38, 39).
        for held in ("b", "s"):
            with self.subTest(held=held):
                g = hold_away(self, held)  # the focus is elsewhere; A is up
                with suspended(g):
                    self.give_focus(g)
                    g.key("keydown", "a")
                try:
                    wait_for(lambda: (g.distance() or 0) > 60, 5, "the player to move outward")
                finally:
                    g.key("keyup", "a")
                    g.key("keyup", held)
                    g.close()

    def test_a_key_held_through_and_pressed_anew_within_a_frame_counts(self):
        # Let go and pressed again before X starts repeating it: the game is told of no
        # release (SDL let go of the key itself when the focus left), only of the press.
        g = hold_away(self, "a", 0.2)
        held = g.distance()
        with suspended(g):
            self.give_focus(g)
            g.key("keyup", "a")
            g.key("keydown", "a")
        wait_for(lambda: (g.distance() or 0) > held + 20, 5, "the player to steer again")

    def test_esc_held_as_the_focus_returns_and_released_as_x_repeats_it_does_not_quit(self):
        g = hold_away(self, "Escape")
        with suspended(g):
            self.give_focus(g)
            time.sleep(0.15)  # X repeats the held key (25 a second), now to the game
            g.key("keyup", "Escape")
        before = g.player()
        wait_for(lambda: g.player() not in (None, before), 5, "a later frame")
        time.sleep(0.3)
        self.assertTrue(g.running(), g.stderr())
        g.key("key", "Escape")  # a press of its own still quits
        self.assertEqual(g.wait_exit(5), 0)

    def test_a_press_as_the_game_starts_under_a_window_manager_counts(self):
        server = XServer(window_manager=True)
        self.addCleanup(server.close)
        g = Game(server, {"1": FAR_COIN})
        self.addCleanup(g.close)
        # Pressed as soon as the window manager has given the new window the focus, while
        # the game is still opening its window.
        w = g.window()
        wait_for(lambda: server.x.get_input_focus().focus == w, 5, "the focus on the game")
        server.xdotool("keydown", "a")
        try:
            g.wait_for_play()
            wait_for(lambda: (g.distance() or 0) > 60, 5, "the player to move outward")
        finally:
            server.xdotool("keyup", "a")


class MeasuringOtherWork(unittest.TestCase):
    """The measure that decides whether timed bounds are checked: the tests' own work,
    children that have ended among it, is not other work."""

    def test_an_ended_child_counts_as_the_tests_own(self):
        other_work = OtherWork()
        start = xharness._processor_ticks()
        began = time.monotonic()
        subprocess.run(["timeout", "1", "sh", "-c", "while :; do :; done"])
        end = xharness._processor_ticks()
        own = (end[1] - start[1]) / OtherWork.HZ / (time.monotonic() - began)
        # The child had a core to itself on an idle machine; less on a busy one, never none.
        self.assertGreater(own, 0.2)
        self.assertIsNotNone(other_work.cores())


def turn(start, at):
    """The angle in degrees, from -180 to 180, from one place of the disc to another."""
    degrees = math.degrees(math.atan2(at[1], at[0]) - math.atan2(start[1], start[0]))
    return (degrees + 180) % 360 - 180


class Wayland(unittest.TestCase):
    """The game on a Wayland compositor with no X server for it: Debian's weston, its X11
    backend in an Xvfb of the suite's own, shows its output as one X window and passes the
    keys sent to that window on to the window it has focused. The game is told of the
    compositor alone (DISPLAY unset), or asked for Wayland by SDL_VIDEODRIVER with an X display
    beside it. Where the game's window goes is the compositor's choice."""

    SOCKET = "orbit-wayland"

    @classmethod
    def setUpClass(cls):
        if not shutil.which("weston"):
            raise unittest.SkipTest("weston is not installed: no Wayland compositor to play on")
        cls.server = XServer(1000, 800)
        cls.runtime = tempfile.mkdtemp(prefix="orbit-wayland-")  # private, as Wayland wants
        cls.weston = None
        try:
            cls.weston, cls.output = cls.start_weston(cls.SOCKET)
        except unittest.SkipTest:
            cls.tearDownClass()
            raise

    @classmethod
    def start_weston(cls, socket, seen=()):
        """A weston on `socket` and its output window, not one of the windows `seen`."""
        log_path = os.path.join(cls.runtime, socket + ".log")
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env.update(DISPLAY=cls.server.name, XDG_RUNTIME_DIR=cls.runtime)
        with open(log_path, "wb") as log:
            weston = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={socket}",
                 "--idle-time=0", "--width=1000", "--height=760"],
                env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        try:
            output = wait_for(lambda: weston.poll() is None and cls.weston_window(socket, seen),
                              20, "weston's window")
        except AssertionError:
            with open(log_path, "rb") as f:
                said = f.read().decode(errors="replace").strip().splitlines()[-3:]
            if weston.poll() is None:
                xharness.terminate(weston)
            raise unittest.SkipTest(f"weston cannot start on this machine: {said}")
        return weston, output

    @classmethod
    def tearDownClass(cls):
        if cls.weston and cls.weston.poll() is None:
            xharness.terminate(cls.weston)
        cls.server.close()
        shutil.rmtree(cls.runtime, ignore_errors=True)

    @classmethod
    def weston_window(cls, socket, seen=()):
        """Weston's output window, once shown, with its socket ready."""
        if not os.path.exists(os.path.join(cls.runtime, socket)):
            return None
        for w in cls.server.root.query_tree().children:
            try:
                if "Weston Compositor" in (w.get_wm_class() or ()) and \
                        w.get_attributes().map_state == X.IsViewable and \
                        w.id not in [s.id for s in seen]:
                    return w
            except Exception:  # gone meanwhile
                continue
        return None

    def play(self, levels, socket=None, **env):
        """The game on the compositor, told of it by the environment plus `env`."""
        d = game_folder(levels, "orbit-wayland-")
        self.addCleanup(shutil.rmtree, d, True)
        game_env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        game_env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=socket or self.SOCKET,
                        **env)
        err = open(os.path.join(d, "stderr"), "wb")
        self.addCleanup(err.close)
        p = subprocess.Popen([os.path.join(d, os.path.basename(ORBIT))], cwd=d, env=game_env,
                             stderr=err)

        def end():
            if p.poll() is None:
                p.kill()
                p.wait()
        self.addCleanup(end)
        p.stderr_path = err.name
        return p

    def frame(self, output=None):
        """The game's 640 x 640 frame as weston shows it ([y, x] of (r, g, b)), or None: found
        by its white margins, the rows and columns above, below and beside the arena."""
        output = output or self.output
        g = output.get_geometry()
        raw = output.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF).data
        img = np.frombuffer(raw, dtype=np.uint8).reshape(g.height, g.width, 4)[:, :, 2::-1]
        white = np.all(img == WHITE, axis=2)
        rows = np.flatnonzero(white.sum(axis=1) >= 600)
        cols = np.flatnonzero(white.sum(axis=0) >= 600)
        if not len(rows) or not len(cols) or rows[-1] - rows[0] != 639 or \
                cols[-1] - cols[0] != 639:
            return None
        return img[rows[0]:rows[0] + 640, cols[0]:cols[0] + 640]

    def position(self):
        """The disc's centre as an offset from the arena's, or None. Weston draws its pointer
        over the windows, and where it falls on the game's depends on where weston placed that
        window: its white pixels are left out."""
        img = self.frame()
        return None if img is None else player_in(img, strays=True)

    def distance(self):
        p = self.position()
        return None if p is None else float(np.hypot(*p))

    def near_the_start(self):
        """The disc's place while it is still on the starting orbit (radius 15), or None."""
        p = self.position()
        return p if p is not None and np.hypot(*p) < 17 else None

    def turned_from(self, start, degrees):
        """The disc's place once it has turned `degrees` or more from `start`, or None."""
        at = self.position()
        return at if at is not None and abs(turn(start, at)) >= degrees else None

    def keys_to_weston(self, *actions):
        self.output.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.server.x.sync()
        for action, key in actions:
            self.server.xdotool(action, key)

    def check_stderr(self, p):
        with open(p.stderr_path, "rb") as f:
            self.assertNotIn(b"Cannot", f.read())

    def test_plays_steers_and_quits_with_esc(self):
        for name, env in (("no X display", {}),
                          ("SDL_VIDEODRIVER=wayland beside an X display",
                           {"SDL_VIDEODRIVER": "wayland", "DISPLAY": self.server.name})):
            with self.subTest(name):
                p = self.play({"1": FAR_COIN}, **env)
                wait_for(lambda: p.poll() is not None or (self.distance() or 99) < 17, 15,
                         "the game's first frames in weston's window")
                self.assertIsNone(p.poll(), "the game ended at once")
                img = self.frame()
                self.assertEqual(colour(img, 320, 100), BLACK)  # the arena
                self.keys_to_weston(("keydown", "a"))
                try:
                    wait_for(lambda: (self.distance() or 0) > 60, 10, "the player to move out")
                finally:
                    self.keys_to_weston(("keyup", "a"))
                self.keys_to_weston(("key", "Escape"))
                self.assertEqual(p.wait(10), 0)
                self.check_stderr(p)

    def test_a_key_held_as_the_window_appears_counts_only_when_pressed_anew(self):
        self.keys_to_weston(("keydown", "a"))
        self.addCleanup(self.keys_to_weston, ("keyup", "a"))
        p = self.play({"1": FAR_COIN})
        start = wait_for(lambda: self.near_the_start(), 15, "the game's first frames")
        # The disc turns at most 2 degrees a frame, so 60 degrees of turn is 30 frames or more:
        # A held would have widened the orbit by as many pixels, to a radius of 45 or more.
        # Frames are counted by the turn, not by time, which a busy machine stretches.
        at = wait_for(lambda: self.turned_from(start, 60), 15, "the disc to turn 60 degrees")
        self.assertLess(math.hypot(*at), 17)
        self.keys_to_weston(("keyup", "a"), ("keydown", "a"))
        wait_for(lambda: (self.distance() or 0) > 60, 10, "the player to move out")
        self.keys_to_weston(("keyup", "a"), ("key", "Escape"))
        self.assertEqual(p.wait(10), 0)
        self.check_stderr(p)

    def test_the_compositor_going_away_ends_the_game_at_once(self):
        # As a lost X server does: the game's own words and status 255, not a game played on
        # unseen until its time runs out. A weston of its own, so the others' stays.
        socket = "orbit-wayland-lost"
        weston, output = self.start_weston(socket, seen=(self.output,))
        self.addCleanup(lambda: weston.poll() is None and xharness.terminate(weston))
        p = self.play({"1": FAR_COIN}, socket=socket)
        wait_for(lambda: p.poll() is not None or self.frame(output) is not None, 15,
                 "the game's first frames in weston's window")
        self.assertIsNone(p.poll(), "the game ended at once")
        weston.kill()
        weston.wait()
        try:
            status = p.wait(5)
        except subprocess.TimeoutExpired:
            self.fail("the game plays on 5 s after its compositor went away")
        self.assertEqual(status, 255)
        with open(p.stderr_path, "rb") as f:
            self.assertEqual(f.read().splitlines()[-1],
                             b'orbit lost its display "%s"' % socket.encode())


def screenshot(out):
    """A picture of the shipped levels, a second into play, from the real window."""
    server = XServer()
    build = os.path.dirname(ORBIT)
    levels = {}
    for name in ("1", "2"):
        with open(os.path.join(build, name), "rb") as f:
            levels[name] = f.read()
    g = Game(server, levels)
    try:
        g.wait_for_play()
        time.sleep(1.0)
        subprocess.run(["import", "-window", str(g.window().id), out],
                       env=dict(os.environ, DISPLAY=server.name), check=True, timeout=20)
    finally:
        g.close()
        server.close()


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "screenshot":
        screenshot(sys.argv[2])
    else:
        unittest.main()
