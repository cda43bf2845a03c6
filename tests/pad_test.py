#!/usr/bin/python3
"""The game steered by game controllers in its real SDL window, in Xvfb: tests/pad-play plugs
SDL's virtual pads in (they go SDL's whole controller way, joystick layer, mapping and
controller events) and prints every frame's fingerprint and the ending, which must be what the
headless tests/frame-hashes prints for the matching key plan. wine_test.py runs the same cases
against the Windows build.

Run in tests/, after a build with BUILD_TESTING in build/:
  /usr/bin/python3 -m unittest -v pad_test
(ORBIT_PAD_PLAY names another pad-play, ORBIT_NATIVE_BUILD another build folder.)
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import xharness
from scripted_games import NATIVE, plan_runs, plan_text, scripted_games

PAD_PLAY = os.path.abspath(os.environ.get("ORBIT_PAD_PLAY",
                                          os.path.join(NATIVE, "tests/pad-play")))
FRAME_HASHES = os.path.join(NATIVE, "tests/frame-hashes")

COIN_AND_ESC = "a coin, level 2 and Esc"            # 65 frames; Esc (here Back) ends it
OBSTACLE = "through the centre into an obstacle"    # 755 frames, A held from the first
TIMES_OUT = "a level that times out"                # the levels of the scripts below

# The fixtures' key plans played with pads: the game's frames must be the keys'.
SAME_FRAMES = [
    ("shoulders", COIN_AND_ESC),
    ("triggers", COIN_AND_ESC),
    ("dpad", COIN_AND_ESC),
    ("two-pads", OBSTACLE),
    # Back pressed while the last frame waits for its time ends the game after that frame,
    # as Esc pressed then does: the pads are read at Esc's query too.
    ("back-while-shown", COIN_AND_ESC),
]
# pad-play's scripts of their own: each says which keys the game must read.
SCRIPTS = [
    ("focus", "a button held through a change of focus reads released until pressed anew; "
              "one pressed while away reads released after the return"),
    ("unplug", "a pad unplugged while held lets go; the other pad still steers and quits"),
    ("plug-in", "no pads before the first frame; a pad plugged in mid-game steers at once"),
    ("held-at-start", "buttons held before the game starts read released until pressed anew"),
]


class Pads(unittest.TestCase):
    runner = ()  # what starts pad-play ("wine" for the Windows build)
    program = PAD_PLAY
    window_manager = False

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="orbit-pads-")
        cls.games = scripted_games(cls.tmp, {COIN_AND_ESC, OBSTACLE, TIMES_OUT})
        cls.server = xharness.XServer(window_manager=cls.window_manager)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def pad_play(self, *args):
        """pad-play's lines: the expected plan if the case says one, the frames, the ending."""
        env = dict(os.environ, DISPLAY=self.server.name)
        env.pop("SDL_VIDEODRIVER", None)
        r = subprocess.run([*self.runner, self.program, *args], env=env, capture_output=True,
                           timeout=180)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return r.stdout.replace(b"\r\n", b"\n").decode().splitlines()

    def frame_hashes(self, level1, level2, plan):
        r = subprocess.run([FRAME_HASHES, level1, level2, plan], capture_output=True,
                           check=True, timeout=120)
        return r.stdout.decode().splitlines()

    def assertSameFrames(self, pads, keys):
        first = next((i for i, (a, b) in enumerate(zip(pads, keys)) if a != b), None)
        self.assertIsNone(first, f"frame {first} differs: {pads[first]} with pads, "
                                 f"{keys[first]} with keys" if first is not None else "")
        self.assertEqual(len(pads), len(keys), f"pads: {pads[-1]}, keys: {keys[-1]}")

    def test_a_pad_plays_the_frames_of_the_keys(self):
        endings = set()
        for case, game in SAME_FRAMES:
            with self.subTest(case=case, game=game):
                level1, level2, plan = self.games[game]
                keys = self.frame_hashes(level1, level2, plan)
                self.assertSameFrames(self.pad_play(level1, level2, plan, case), keys)
                endings.add(keys[-1])
        # Back, pressed with each plan's last frame, ends the game as Esc does, in that frame.
        self.assertEqual(endings, {"ending quit"})

    def test_focus_unplugging_and_plugging_in(self):
        level1, level2, _ = self.games[TIMES_OUT]
        for case, what in SCRIPTS:
            with self.subTest(case=case, what=what):
                lines = self.pad_play(level1, level2, "-", case)
                expect = lines.pop(0)
                self.assertTrue(expect.startswith("expect "), expect)
                runs = [run.split() for run in expect[len("expect "):].split("|")]
                plan = os.path.join(self.tmp, case + ".plan")
                with open(plan, "w") as f:
                    f.write(plan_text((k, int(n)) for k, n in runs))
                keys = self.frame_hashes(level1, level2, plan)
                self.assertEqual(keys[-1], "ending quit")  # Back, with the script's last frame
                self.assertSameFrames(lines, keys)

    def test_a_recorded_pad_game_replays_to_the_same_frames_and_ending(self):
        level1, level2, plan = self.games[COIN_AND_ESC]
        recording = os.path.join(self.tmp, "recorded.plan")
        played = self.pad_play(level1, level2, plan, "record", recording)
        self.assertEqual(played[-1], "ending quit")
        self.assertSameFrames(self.frame_hashes(level1, level2, recording), played)
        # The recording holds the pad's keys themselves, not only as many frames.
        self.assertEqual(plan_runs(recording), plan_runs(plan))


if __name__ == "__main__":
    unittest.main()
