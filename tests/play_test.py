#!/usr/bin/python3
"""`orbit-level play` in a real X server: the game run on a level maker's levels from a private
folder that is gone on every ending, its exit status passed on, and plans replayed."""

import math
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import Xlib.error
from Xlib import X

from xharness import (RED, YELLOW, Case, OtherWork, colour, find_window, player_in,
                      wait_for)

TOOL = os.path.abspath(os.environ.get("ORBIT_LEVEL_BIN", "../build/orbit-level"))
FRAME_HASHES = os.path.join(os.path.dirname(TOOL), "tests", "frame-hashes")
RING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "ring.txt")

START_COIN = "coin 334 320\n"  # on the start position: won in the first frame
FAR_COIN = "coin 1000 1000\n"  # never taken: the level runs until Esc or its time-out


def no_core_files():
    """Ctrl-\\ ends a program with a core file; the tests want none."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Play(Case):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orbit-play-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.tmp = os.path.join(self.dir, "tmp")  # where play makes its private folder
        os.mkdir(self.tmp)

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(text)
        return name

    def start(self, *args, tool=TOOL, ignored=()):
        """orbit-level in a session of its own, as a terminal would run it; with the signals
        `ignored` ignored, as nohup or a script's background job starts it."""
        env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
        env.update(DISPLAY=self.server.name, TMPDIR=self.tmp)
        self.out = open(os.path.join(self.dir, "out"), "w+")
        self.addCleanup(self.out.close)

        def prepare():
            no_core_files()
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)

        p = subprocess.Popen([tool, *args], cwd=self.dir, env=env, stdout=self.out,
                             stderr=subprocess.STDOUT, start_new_session=True,
                             preexec_fn=prepare)
        self.addCleanup(self.stop, p)
        return p

    def stop(self, p):
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()

    def output(self):
        self.out.seek(0)
        return self.out.read()

    def finish(self, p, timeout=15):
        try:
            return p.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"play still runs after {timeout} s: {self.output()!r}")

    def game_pid(self, p):
        def child():
            with open(f"/proc/{p.pid}/task/{p.pid}/children") as f:
                pids = f.read().split()
            return int(pids[0]) if pids else None
        return wait_for(child, 10, "the game's process")

    def window(self, pid):
        """The game's window once it shows its second frame: found by its process id."""
        def find():
            w = find_window(self.server, pid)
            try:
                img = w and w.get_image(0, 0, 640, 640, X.ZPixmap, 0xFFFFFFFF).data
            except Xlib.error.XError:  # it went away meanwhile
                return None
            return w if img and img[:3] == b"\xff\xff\xff" else None  # the white background
        return wait_for(find, 15, "the game's window")

    def grab(self, w):
        import numpy as np
        raw = w.get_image(0, 0, 640, 640, X.ZPixmap, 0xFFFFFFFF).data
        return np.frombuffer(raw, dtype=np.uint8).reshape(640, 640, 4)[:, :, 2::-1]

    def assert_nothing_left(self):
        self.assertEqual(os.listdir(self.tmp), [])

    def test_levels_that_end_at_once(self):
        self.write("one.txt", START_COIN)
        self.write("two.txt", "coin 334 321\n")  # where the second frame stands
        subprocess.run([TOOL, "pack", "one.txt", "one"], cwd=self.dir, check=True)
        for levels in (("one.txt",), ("one",), ("one", "two.txt")):
            with self.subTest(levels):
                other_work = OtherWork()
                begin = time.monotonic()
                self.assertEqual(self.finish(self.start("play", *levels)), 0, self.output())
                if other_work.free():
                    self.assertLess(time.monotonic() - begin, 10)
                self.assert_nothing_left()

    def test_the_second_level_is_the_one_given_and_esc_ends_with_status_0(self):
        self.write("one.txt", START_COIN)
        self.write("two.txt", "coin 200 200\nobstacle 450 200\n")
        p = self.start("play", "one.txt", "two.txt")
        pid = self.game_pid(p)
        (folder,) = os.listdir(self.tmp)  # the private folder, while it plays
        self.assertEqual(sorted(os.listdir(os.path.join(self.tmp, folder))), ["1", "2", "orbit"])
        game = os.stat(os.path.join(self.tmp, folder, "orbit"))
        installed = os.stat(os.path.join(os.path.dirname(TOOL), "orbit"))
        if game.st_dev == installed.st_dev:  # one file system: a hard link, no copy
            self.assertEqual(game.st_ino, installed.st_ino)
        img = self.grab(self.window(pid))
        self.assertEqual(colour(img, 200, 200), YELLOW)
        self.assertEqual(colour(img, 450, 200), RED)
        self.assertNotEqual(colour(img, 320, 150), YELLOW)  # a coin of the shipped level 1
        self.server.xdotool("key", "Escape")
        self.assertEqual(self.finish(p), 0)
        self.assert_nothing_left()

    def test_signals_end_play_and_leave_no_folder(self):
        self.write("far.txt", FAR_COIN)
        # Ctrl-C reaches the whole foreground group; kill and a closed terminal only play.
        for sig, group in ((signal.SIGINT, True), (signal.SIGQUIT, True), (signal.SIGQUIT, False),
                           (signal.SIGTERM, False), (signal.SIGHUP, False)):
            with self.subTest(sig=sig.name, group=group):
                p = self.start("play", "far.txt")
                pid = self.game_pid(p)
                self.window(pid)
                (os.killpg if group else os.kill)(p.pid, sig)
                self.assertEqual(self.finish(p), -sig)  # dies of the signal, as a shell expects
                self.assertFalse(os.path.exists(f"/proc/{pid}"), "the game still runs")
                self.assert_nothing_left()

    def test_a_copy_of_the_game_where_no_link_can_be_made(self):
        shm = "/dev/shm"
        if not os.path.isdir(shm) or os.stat(shm).st_dev == os.stat(TOOL).st_dev:
            self.skipTest("no second file system for the temporary folder")
        self.tmp = tempfile.mkdtemp(prefix="orbit-play-test-", dir=shm)
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.write("far.txt", FAR_COIN)
        p = self.start("play", "far.txt")
        self.window(self.game_pid(p))
        (folder,) = os.listdir(self.tmp)
        game = os.stat(os.path.join(self.tmp, folder, "orbit"))
        self.assertEqual((game.st_nlink, game.st_size), (1, os.stat(os.path.join(
            os.path.dirname(TOOL), "orbit")).st_size))
        self.server.xdotool("key", "Escape")
        self.assertEqual(self.finish(p), 0)
        self.assert_nothing_left()

    def test_a_killed_game_is_reported(self):
        self.write("far.txt", FAR_COIN)
        p = self.start("play", "far.txt")
        pid = self.game_pid(p)
        self.window(pid)
        os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.finish(p), 128 + signal.SIGKILL)
        self.assertIn("the game was killed by signal 9", self.output())
        self.assert_nothing_left()

    def solve(self, *levels):
        r = subprocess.run([TOOL, "solve", *levels, "--plan-out", "plan"], cwd=self.dir,
                           capture_output=True, text=True, check=True)
        # Each level's frames (not the game's last line, which counts both).
        return [int(n) for n in re.findall(r"^(?!the game).*: won in frame ([0-9]+)", r.stdout,
                                           re.M)]

    def test_a_plan_is_played_frame_by_frame_at_the_games_pace(self):
        # Without a key the player meets the obstacle at about 180 degrees, some 90 frames in;
        # the coin above the centre needs a long way round.
        self.write("one.txt", "coin 320 100\nobstacle 280 320\n")
        subprocess.run([TOOL, "pack", "one.txt", "one"], cwd=self.dir, check=True)
        (frames,) = self.solve("one")
        self.write("idle", "- 1\n")
        cases = (
            ("plan", frames + 1, "in level 2: every coin of both levels was taken"),
            ("idle", None, "in level 1: an obstacle was touched"),
        )
        for plan, end, ending in cases:
            with self.subTest(plan):
                begin = time.monotonic()
                p = self.start("play", "one.txt", "--plan", plan)
                self.assertEqual(self.finish(p, 30), 0, self.output())
                elapsed = time.monotonic() - begin
                self.assertIn(ending, self.output())
                if end:
                    self.assertIn(f"the game ended in frame {end},", self.output())
                    self.assertGreater(elapsed, 0.9 * end / 60)  # at 60 frames a second
                self.assert_nothing_left()

    def test_plans_of_both_levels_play_the_whole_game(self):
        self.write("one.txt", "coin 320 100\nobstacle 280 320\n")
        self.write("two.txt", "coin 500 320\n")
        for name in ("one", "two"):
            subprocess.run([TOOL, "pack", name + ".txt", name], cwd=self.dir, check=True)
        first, second = self.solve("one", "two")
        p = self.start("play", "one", "two", "--plan", "plan.1", "--plan", "plan.2")
        self.assertEqual(self.finish(p, 40), 0, self.output())
        self.assertIn(f"the game ended in frame {first + second}, in level 2: every coin",
                      self.output())

    def test_levels_through_pipes_are_read_once(self):
        # A pipe can be read only once: a level file given through one (a FIFO, or a shell's
        # <(...)) must be told from a level text and read from those same bytes.
        self.write("one.txt", START_COIN)
        subprocess.run([TOOL, "pack", "one.txt", "one"], cwd=self.dir, check=True)
        self.write("idle", "- 2\n")
        for name, source in (("a level file", "one"), ("a level text", "one.txt")):
            with self.subTest(name):
                fifo = os.path.join(self.dir, "fifo-" + source)
                os.mkfifo(fifo)

                def feed(fifo, source):
                    with open(fifo, "wb") as out, open(os.path.join(self.dir, source), "rb") as f:
                        out.write(f.read())

                writer = threading.Thread(target=feed, args=(fifo, source), daemon=True)
                writer.start()
                p = self.start("play", os.path.basename(fifo), "one.txt", "--plan", "idle")
                self.assertEqual(self.finish(p, 30), 0, self.output())
                self.assertIn("the game ended in frame 2, in level 2: every coin of both levels "
                              "was taken", self.output())
                writer.join(5)

    def record_a_game_into_the_ring(self):
        """Level 1 (one.txt) is won in its first frame; in level 2 (two.txt) a ring of obstacles
        (the browser suite's too) ends the game wherever A, held at a moment the test does not
        choose to the frame, carries the player into it. Recorded to rec.1 and rec.2; the line
        saying how it ended."""
        self.write("one.txt", START_COIN)
        shutil.copy(RING, os.path.join(self.dir, "two.txt"))
        p = self.start("play", "one.txt", "two.txt", "--record", "rec")
        self.window(p.pid)
        time.sleep(random.uniform(0.2, 0.8))
        self.server.xdotool("keydown", "a")
        try:
            self.assertEqual(self.finish(p), 0, self.output())
        finally:
            self.server.xdotool("keyup", "a")
        ended = re.search(r"the game ended in frame (\d+), in level 2: an obstacle was touched",
                          self.output())
        self.assertTrue(ended, self.output())
        return ended

    def test_a_recorded_game_replays_to_the_same_frame_and_ending(self):
        ended = self.record_a_game_into_the_ring()
        played = self.output()
        frames = int(ended.group(1))
        self.assertIn("the keys of level 1 (1 frame) went to rec.1", played)
        self.assertIn(f"the keys of level 2 ({frames - 1} frames) went to rec.2", played)
        with open(os.path.join(self.dir, "rec.2")) as f:
            self.assertRegex(f.read(), r"\nA \d+\n$")  # held to the end
        # In the game's window, and headless with the frames' fingerprints.
        p = self.start("play", "one.txt", "two.txt", "--plan", "rec.1", "--plan", "rec.2")
        self.assertEqual(self.finish(p), 0, self.output())
        self.assertIn(ended.group(0), self.output())
        for name in ("one", "two"):
            subprocess.run([TOOL, "pack", name + ".txt", name], cwd=self.dir, check=True)
        with open(os.path.join(self.dir, "rec"), "w") as f:
            for name in ("rec.1", "rec.2"):
                with open(os.path.join(self.dir, name)) as part:
                    f.write(part.read())
        hashes = subprocess.run([FRAME_HASHES, "one", "two", "rec"], cwd=self.dir,
                                capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(hashes[-2:], ["ending", "obstacle"])
        self.assertEqual(len(hashes) - 2, frames - 1)  # every frame but the last was shown

    def test_a_recording_stopped_by_a_signal_keeps_its_keys(self):
        # Ctrl-C (to the whole group, as a terminal sends it), kill's SIGTERM and a closed
        # terminal's SIGHUP, at a moment the test does not choose to the frame: the keys played
        # so far are written and said, then the program dies of the signal, as a shell expects.
        self.write("one.txt", START_COIN)
        self.write("far.txt", FAR_COIN)
        for sig, group in ((signal.SIGINT, True), (signal.SIGTERM, False),
                           (signal.SIGHUP, False)):
            with self.subTest(sig=sig.name):
                for name in ("rec.1", "rec.2"):
                    if os.path.exists(os.path.join(self.dir, name)):
                        os.remove(os.path.join(self.dir, name))
                p = self.start("play", "one.txt", "far.txt", "--record", "rec")
                self.window(p.pid)
                self.server.xdotool("keydown", "a")
                try:
                    time.sleep(random.uniform(0.3, 0.8))
                    (os.killpg if group else os.kill)(p.pid, sig)
                    self.assertEqual(self.finish(p), -sig, self.output())
                finally:
                    self.server.xdotool("keyup", "a")
                played = self.output()
                stopped = re.search(rf"the game was stopped after frame (\d+), in level 2, by "
                                    rf"signal {int(sig)} \(", played)
                self.assertTrue(stopped, played)
                frames = int(stopped.group(1))
                self.assertIn("the keys of level 1 (1 frame) went to rec.1", played)
                self.assertIn(f"the keys of level 2 ({frames - 1} frames) went to rec.2", played)
                with open(os.path.join(self.dir, "rec.2")) as f:
                    self.assertRegex(f.read(), r"(^|\n)A \d+\n$")  # A held to the end
                self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith("rec")),
                                 ["rec.1", "rec.2"])  # and no temporary file left

    def test_a_recording_under_nohup_plays_on_after_sighup(self):
        # nohup starts the program with SIGHUP ignored: a closed terminal's SIGHUP neither
        # stops the recording nor ends the game; Esc does, and the keys are kept.
        self.write("one.txt", START_COIN)
        self.write("far.txt", FAR_COIN)
        p = self.start("play", "one.txt", "far.txt", "--record", "rec", ignored=(signal.SIGHUP,))
        self.window(p.pid)
        os.kill(p.pid, signal.SIGHUP)
        time.sleep(0.5)
        self.assertIsNone(p.poll(), self.output())
        self.server.xdotool("key", "Escape")
        self.assertEqual(self.finish(p), 0, self.output())
        played = self.output()
        self.assertIn("the game ended in frame ", played)
        self.assertIn("in level 2: Esc was pressed", played)
        self.assertIn("the keys of level 1 (1 frame) went to rec.1", played)


    def test_a_recording_writes_what_was_asked_and_only_for_this_game(self):
        # One level: RECORD.1 alone, whatever stands at RECORD.2 (the game still passes through
        # the empty level after it). Two levels ended in level 1: RECORD.2 holds no keys, so
        # that "--plan RECORD.1 --plan RECORD.2" never replays an older game's level 2.
        self.write("one.txt", START_COIN)
        self.write("far.txt", FAR_COIN)
        header = "# orbit key plan: one run a line, A (A held), S (S held) or - (neither)\n"
        cases = [
            ("one level, an older rec.2 beside", ["one.txt"], "file", False, "old keys\n"),
            ("one level, a folder at rec.2", ["one.txt"], "folder", False, None),
            ("two levels ended in level 1", ["far.txt", "one.txt"], "file", True, header),
        ]
        for name, levels, old, esc, rec2 in cases:
            with self.subTest(name):
                for stale in ("rec.1", "rec.2"):
                    path = os.path.join(self.dir, stale)
                    if os.path.isdir(path):
                        os.rmdir(path)
                    elif os.path.exists(path):
                        os.remove(path)
                if old == "folder":
                    os.mkdir(os.path.join(self.dir, "rec.2"))
                else:
                    self.write("rec.2", "old keys\n")
                p = self.start("play", *levels, "--record", "rec")
                if esc:
                    self.window(p.pid)
                    self.server.xdotool("key", "Escape")
                self.assertEqual(self.finish(p), 0, self.output())
                said = self.output()
                self.assertIn("went to rec.1", said)
                self.assertTrue(os.path.isfile(os.path.join(self.dir, "rec.1")))
                if rec2 is None:
                    self.assertTrue(os.path.isdir(os.path.join(self.dir, "rec.2")))
                else:
                    with open(os.path.join(self.dir, "rec.2")) as f:
                        self.assertEqual(f.read(), rec2)
                if len(levels) == 1:
                    self.assertNotIn("rec.2", said)
                else:
                    self.assertIn("level 2 was not reached: rec.2 holds no keys", said)

    def test_keys_that_cannot_be_written_are_printed(self):
        # Under a limit on a file's size rec.2 cannot be written after the game: rec.1 is
        # written all the same, and level 2's keys are printed as a plan, to be saved by hand.
        self.write("one.txt", START_COIN)
        self.write("far.txt", FAR_COIN)
        header = "# orbit key plan: one run a line, A (A held), S (S held) or - (neither)\n"
        room = len(header) + len("- 1\n")  # rec.1 fits, to the byte; rec.2 cannot

        def limits():
            no_core_files()
            resource.setrlimit(resource.RLIMIT_FSIZE, (room, room))

        env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
        env.update(DISPLAY=self.server.name, TMPDIR=self.tmp)
        # Standard output a pipe: the limit on a file's size is not a pipe's.
        p = subprocess.Popen([TOOL, "play", "one.txt", "far.txt", "--record", "rec"],
                             cwd=self.dir, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, start_new_session=True,
                             preexec_fn=limits)
        self.addCleanup(self.stop, p)
        w = self.window(p.pid)

        def ten_frames_into_level_2():
            # At two degrees a frame, 40 degrees round from the start is some 20 frames: rec.2
            # then takes more room than rec.1.
            try:
                at = player_in(self.grab(w))
            except Xlib.error.XError:
                return None
            return at is not None and abs(math.degrees(math.atan2(at[1], at[0]))) > 40

        wait_for(ten_frames_into_level_2, 15, "the disc 40 degrees round")
        self.server.xdotool("key", "Escape")
        said, _ = p.communicate(timeout=15)
        self.assertEqual(p.returncode, 1, said)
        ended = re.search(r"the game ended in frame (\d+), in level 2: Esc was pressed", said)
        self.assertTrue(ended, said)
        level2 = int(ended.group(1)) - 1
        self.assertIn("the keys of level 1 (1 frame) went to rec.1", said)
        self.assertIn("cannot write rec.2: File too large", said)
        self.assertIn(f"the keys of level 2 ({level2} frames), which could not be written to "
                      f"rec.2, follow as a plan:\n{header}- {level2}\n", said)
        with open(os.path.join(self.dir, "rec.1")) as f:
            self.assertEqual(f.read(), header + "- 1\n")
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith("rec")),
                         ["rec.1"])  # and no temporary file left


    def test_a_recorded_game_goes_to_a_link_and_back(self):
        # A game played at the keyboard, recorded; its plans and levels made into a run's link;
        # the link's files written back: the same levels and plans, and a replay to the same end.
        ended = self.record_a_game_into_the_ring()

        def tool(*args):
            return subprocess.run([TOOL, *args], cwd=self.dir, capture_output=True, text=True)

        made = tool("link", "one.txt", "two.txt", "--plan", "rec.1", "--plan", "rec.2")
        self.assertEqual((made.returncode, made.stderr), (0, ""))
        link = made.stdout
        self.assertRegex(link, r"^#1=[A-Za-z0-9_-]+&2=[A-Za-z0-9_-]+&k1=[AS-][0-9]*&k2=[AS0-9-]+"
                               r"&end=obstacle\.([0-9]+)\n$")
        self.assertTrue(link.endswith(f"&end=obstacle.{ended.group(1)}\n"), link)
        opened = tool("open-link", "http://127.0.0.1:8060/" + link.strip(), "out")
        self.assertEqual((opened.returncode, opened.stderr), (0, ""))
        self.assertIn(f"the run claims an obstacle was touched in frame {ended.group(1)}\n"
                      "the keys replay to that ending, in level 2: the run fits\n", opened.stdout)
        for name in ("one", "two"):
            tool("pack", name + ".txt", name)

        def read(name):
            with open(os.path.join(self.dir, name), "rb") as f:
                return f.read()

        self.assertEqual(read("out.level1"), read("one"))
        self.assertEqual(read("out.level2"), read("two"))
        self.assertEqual(read("out.1"), read("rec.1"))
        self.assertEqual(read("out.2"), read("rec.2"))
        again = tool("link", "out.level1", "out.level2", "--plan", "out.1", "--plan", "out.2")
        self.assertEqual(again.stdout, link)
        p = self.start("play", "out.level1", "out.level2", "--plan", "out.1", "--plan", "out.2")
        self.assertEqual(self.finish(p), 0, self.output())
        self.assertIn(ended.group(0), self.output())

    def test_par_is_the_last_line_and_only_when_asked(self):
        shipped = [os.path.join(os.path.dirname(TOOL), n) for n in ("1", "2")]
        solved = subprocess.run([TOOL, "solve", *shipped], capture_output=True, text=True,
                                check=True).stdout
        par = re.search(r"^the game: won in frame ([0-9]+) ", solved, re.M)
        self.assertTrue(par, solved)
        self.write("idle", "- 1\n")
        # The game beside orbit-level (no plan), and the game with a plan: par comes last.
        for plan in ((), ("--plan", "idle")):
            with self.subTest(plan):
                p = self.start("play", *shipped, *plan, "--par")
                self.window(p.pid if plan else self.game_pid(p))
                self.server.xdotool("key", "Escape")
                self.assertEqual(self.finish(p, 40), 0, self.output())
                lines = self.output().splitlines()
                self.assertEqual(lines[-1], "par " + par.group(1))
                if plan:
                    self.assertRegex(lines[-2], r"^the game ended in frame [0-9]+, in level 1: "
                                                r"Esc was pressed \(the plan has 1 frames\)$")
        # Without --par the game's line stays the last.
        p = self.start("play", *shipped, "--plan", "idle")
        self.window(p.pid)
        self.server.xdotool("key", "Escape")
        self.assertEqual(self.finish(p), 0, self.output())
        self.assertRegex(self.output(), r"Esc was pressed \(the plan has 1 frames\)\n$")
        # Levels that no way of playing wins: no par, and why.
        self.write("far.txt", FAR_COIN)
        p = self.start("play", "far.txt", "far.txt", "--plan", "idle", "--par")
        self.window(p.pid)
        self.server.xdotool("key", "Escape")
        self.assertEqual(self.finish(p), 0, self.output())
        self.assertEqual(self.output().splitlines()[-1], "no par: level 1 cannot be won")

if __name__ == "__main__":
    unittest.main()
