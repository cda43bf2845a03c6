#!/usr/bin/python3
"""orbit-level as a level maker uses it: commands, messages, exit statuses and files."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

TOOL = os.path.abspath(os.environ.get("ORBIT_LEVEL_BIN", "build/orbit-level"))


class OrbitLevel(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orbit-level-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return self.path(name)

    def tool(self, *args):
        return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=60,
                              cwd=self.dir)

    def test_help_and_usage_errors(self):
        r = self.tool("--help")
        self.assertEqual(r.returncode, 0)
        for command in ("pack", "dump", "check", "render", "solve"):
            self.assertIn(command, r.stdout)
        for args in ((), ("frobnicate",), ("pack", "only-one"), ("solve",),
                     ("solve", "x", "--radius", "300"), ("solve", "x", "--angle", "up")):
            with self.subTest(args):
                r = self.tool(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn("usage:", r.stderr)

    def test_pack_writes_the_level_file(self):
        src = self.write("l.txt", "# example\nobstacle 400 320\n\ncoin 320 100  # top\n")
        r = self.tool("pack", src, "out")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        with open(self.path("out"), "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("01 01 40 01 64 00 90 01 40 01"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["l.txt", "out"])  # no temporary left

    def test_pack_errors_name_the_line_and_write_nothing(self):
        cases = {
            "coin 1 2\nstar 3 4\n": "l.txt:2: unknown word \"star\"",
            "coin 1\n": "l.txt:1: coin needs two numbers",
            "\ncoin 1 2 3\n": "l.txt:2: extra text \"3\"",
            "coin 70000 1\n": "l.txt:1: X coordinate 70000 is outside 0-65535",
            "obstacle 1 1\n" * 256: "l.txt:256: more than 255 obstacles",
        }
        for text, message in cases.items():
            with self.subTest(message):
                self.write("out", b"old")
                src = self.write("l.txt", text)
                r = self.tool("pack", src, "out")
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                with open(self.path("out"), "rb") as f:
                    self.assertEqual(f.read(), b"old")  # the old file stands
                self.assertEqual(sorted(os.listdir(self.dir)), ["l.txt", "out"])

    def test_dump_round_trips_and_reports_short_files(self):
        text = "coin 0 65535\ncoin 4660 7\nobstacle 1 2\n"
        self.tool("pack", self.write("l.txt", text), "lvl")
        r = self.tool("dump", "lvl")
        self.assertEqual((r.returncode, r.stdout), (0, text))
        self.write("short", bytes.fromhex("01 01 01 00 02 00 03 00 04"))
        r = self.tool("dump", "short")
        self.assertEqual(r.returncode, 1)
        self.assertIn("short ends after 9 bytes; its counts need 10", r.stderr)
        self.write("long", bytes.fromhex("00 01 01 00 02 00 ee ee ee"))
        r = self.tool("dump", "long")
        self.assertEqual((r.returncode, r.stdout), (0, "obstacle 1 2\n"))
        self.assertIn("3 bytes after its last entry", r.stderr)

    def test_check(self):
        self.tool("pack", self.write("bad.txt", "coin 1000 1000\nobstacle 334 320\n"), "bad")
        r = self.tool("check", "bad")
        self.assertEqual(r.returncode, 1)
        self.assertIn("coin 1 at (1000, 1000) can never be touched", r.stdout)
        self.assertIn("obstacle 1 at (334, 320) touches the start position", r.stdout)
        self.tool("pack", self.write("good.txt", "coin 320 100\nobstacle 500 320\n"), "good")
        r = self.tool("check", "good")
        self.assertEqual(r.returncode, 0)
        self.assertIn("nothing to warn about", r.stdout)

    def test_render_writes_a_640_square_png(self):
        self.tool("pack", self.write("l.txt", "coin 320 100\n"), "lvl")
        r = self.tool("render", "lvl", "lvl.png")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        with open(self.path("lvl.png"), "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (640, 640))
        r = self.tool("render", "missing", "x.png")
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(self.path("x.png")))

    def test_solve_prints_and_writes_the_plan(self):
        self.tool("pack", self.write("l.txt", "coin 334 320\n"), "start")
        r = self.tool("solve", "start", "--plan-out", "plan")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("won in frame 1 ", r.stdout)
        self.assertIn("-\u00d71", r.stdout)
        self.assertIn("next level starts with --angle 2 --radius 15", r.stdout)
        with open(self.path("plan")) as f:
            self.assertIn("- 1\n", f.read())
        # From another start: the angle and radius that a level begins with.
        r = self.tool("solve", "start", "--angle", "180", "--radius", "-15")
        self.assertIn("next level starts with --angle 182 --radius -15", r.stdout)
        self.tool("pack", self.write("far.txt", "coin 1000 1000\n"), "far")
        r = self.tool("solve", "far", "--plan-out", "never")
        self.assertEqual(r.returncode, 3)
        self.assertIn("no plan", r.stdout)
        self.assertFalse(os.path.exists(self.path("never")))


if __name__ == "__main__":
    unittest.main()
