"""The game as a process: how it finds its level files and how each ending sets its exit
status and standard error. Runs the real executable under SDL's dummy video driver, each case
in a fresh folder holding a copy of the game and that case's level files."""

import os
import shutil
import subprocess
import tempfile
import unittest

ORBIT = os.environ["ORBIT_BIN"]
TIMEOUT = 60


def level(coins=(), obstacles=()):
    data = bytes([len(coins), len(obstacles)])
    for x, y in list(coins) + list(obstacles):
        data += x.to_bytes(2, "little") + y.to_bytes(2, "little")
    return data


EMPTY = level()
FAR_COIN = level(coins=[(1000, 1000)])


class Program(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orbit-program-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.game = os.path.join(self.dir, "orbit")
        shutil.copy(ORBIT, self.game)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def set_levels(self, files):
        """Leaves exactly the given level files beside the game."""
        for name in ("1", "2"):
            path = os.path.join(self.dir, name)
            if os.path.isfile(path):
                os.remove(path)
        for name, data in files.items():
            self.write(name, data)

    def run_game(self, exe=None, cwd=None, env=None):
        if env is None:
            env = dict(os.environ, SDL_VIDEODRIVER="dummy")
        return subprocess.run([exe or self.game], cwd=cwd or self.dir, env=env,
                              capture_output=True, timeout=TIMEOUT)

    def test_endings_exit_with_status_zero(self):
        cases = {
            "two empty levels": {"1": EMPTY, "2": EMPTY},
            # Level 2 is missing: the game must end before it would look for it.
            "an obstacle on the start position": {"1": level(obstacles=[(334, 320)])},
            "the last coin of level two": {"1": EMPTY, "2": level(coins=[(334, 320)])},
        }
        for name, files in cases.items():
            with self.subTest(name):
                self.set_levels(files)
                result = self.run_game()
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")

    def test_a_third_level_file_is_never_opened(self):
        self.write("1", EMPTY)
        self.write("2", EMPTY)
        self.write("3", b"\x01")  # would stop the game with the read error if it were read
        result = self.run_game()
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_level_file_errors_exit_255(self):
        cases = {
            "one byte short": ({"1": level(coins=[(5, 6)])[:-1]}, b"Error reading from stream"),
            "empty file": ({"1": b""}, b"Error reading from stream"),
            "short second level": ({"1": EMPTY, "2": b"\x00\x01\x00"},
                                   b"Error reading from stream"),
            "missing first level": ({}, b'Cannot open level file "1": No such file or directory\n'),
            "missing second level": ({"1": EMPTY},
                                     b'Cannot open level file "2": No such file or directory\n'),
        }
        for name, (files, stderr) in cases.items():
            with self.subTest(name):
                self.set_levels(files)
                result = self.run_game()
                self.assertEqual(result.returncode, 255)
                self.assertEqual(result.stderr, stderr)

    def test_a_directory_named_like_a_level(self):
        os.mkdir(os.path.join(self.dir, "1"))
        result = self.run_game()
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stderr, b'Cannot open level file "1": Is a directory\n')

    def test_finds_its_levels_from_another_folder_and_through_a_symlink(self):
        # Level 1 is one byte short: only the game's own folder holds it, so the read error
        # proves that the game looked there.
        self.write("1", b"\x01")
        elsewhere = tempfile.mkdtemp(prefix="orbit-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere)
        link = os.path.join(elsewhere, "orbit-link")
        os.symlink(self.game, link)
        for exe in (self.game, link):
            with self.subTest(exe):
                result = self.run_game(exe=exe, cwd=elsewhere)
                self.assertEqual((result.returncode, result.stderr),
                                 (255, b"Error reading from stream"))

    def test_no_display_is_said_plainly_and_no_level_is_read(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["XDG_RUNTIME_DIR"] = self.dir
        # No level file at all: had the game read one, it would say so instead.
        result = self.run_game(env=env)
        self.assertEqual(result.returncode, 255)
        lines = result.stderr.decode().strip().splitlines()
        self.assertTrue(lines and lines[-1].startswith("Cannot open the game window: "), lines)
        self.assertNotIn("level file", result.stderr.decode())


if __name__ == "__main__":
    unittest.main()
