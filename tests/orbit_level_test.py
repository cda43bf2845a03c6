#!/usr/bin/python3
"""orbit-level as a level maker uses it: commands, messages, exit statuses and files."""

import math
import random
import os
import pty
import re
import resource
import signal
import stat
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from xharness import OtherWork

TOOL = os.path.abspath(os.environ.get("ORBIT_LEVEL_BIN", "build/orbit-level"))
SHIPPED = [os.path.join(os.path.dirname(TOOL), n) for n in ("1", "2")]  # packed beside it


class Folder(unittest.TestCase):
    """A fresh folder for each test, and the tool run in it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orbit-level-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return self.path(name)

    def tool(self, *args, env=None, tool=TOOL):
        return subprocess.run([tool, *args], capture_output=True, text=True, timeout=60,
                              cwd=self.dir, env=env)


class OrbitLevel(Folder):
    def test_help_and_usage_errors(self):
        r = self.tool("--help")
        self.assertEqual(r.returncode, 0)
        for command in ("pack", "dump", "check", "render", "solve", "play", "--plan"):
            self.assertIn(command, r.stdout)
        for args in ((), ("frobnicate",), ("pack", "only-one"), ("solve",),
                     ("solve", "x", "--radius", "300"), ("solve", "x", "--angle", "up"),
                     ("solve", "a", "b", "c"), ("solve", "a", "--plan", "p"),
                     ("render", "x", "y.png", "--plan"), ("render", "x", "y.png", "--angle", "3"),
                     ("render", "x", "y.png", "--plan", "p", "--plan", "q"),
                     ("render", "x", "--plan", "p"), ("render", "x", "y.png", "z", "--plan", "p"),
                     ("play",), ("play", "a", "b", "c"), ("play", "a", "--plan-out", "p"),
                     ("play", "a", "--angle", "3")):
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

    def test_bytes_after_a_full_level_through_a_pipe_are_counted(self):
        # A pipe has no size: the bytes after a level file of 255 coins and 255 obstacles are
        # counted as they are read, not said to be "more than 0".
        full = bytes([255, 255]) + bytes(4 * 510)
        for after, said in ((1000, "has 1000 bytes"), (3 << 20, "has more than 1046534 bytes")):
            with self.subTest(after=after):
                r = subprocess.run([TOOL, "check", "/dev/stdin"], input=full + b"\7" * after,
                                   capture_output=True, timeout=60, cwd=self.dir)
                self.assertIn(f"warning: /dev/stdin {said} after its last entry; the game "
                              "ignores them\n", r.stderr.decode())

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


class HostileInputs(OrbitLevel):
    """Inputs and outputs a careless or hostile user could hand the tool: each case ends
    with a clear message and status, and leaves every file but the one asked for as it was."""

    GOOD = "coin 320 100\n"
    PACKED = bytes.fromhex("01 00 40 01 64 00")

    def listing(self):
        return sorted(os.listdir(self.dir))

    def test_inputs_it_cannot_read_as_levels(self):
        os.mkdir(self.path("dir"))
        self.write("huge", b"")
        os.truncate(self.path("huge"), 3 << 30)  # sparse: three gigabytes of zero bytes
        cases = [
            (("dump", "dir"), 1, "orbit-level: cannot read dir: Is a directory"),
            (("check", "missing"), 1, "orbit-level: cannot read missing: No such file or directory"),
            (("pack", "dir", "out"), 1, "orbit-level: cannot read dir: Is a directory"),
            (("render", "dir", "x.png"), 1, "orbit-level: cannot read dir: Is a directory"),
            (("solve", "dir"), 1, "orbit-level: cannot read dir: Is a directory"),
            (("dump", "/dev/zero"), 0,
             "warning: /dev/zero has more than 1048574 bytes after its last entry"),
            (("dump", "huge"), 0, "warning: huge has 3221225470 bytes after its last entry"),
            (("solve", "text.txt"), 1, "text.txt reads as a level text; pack it into a level "
                                       "file first"),
        ]
        # A long text decodes as a level file (its first characters read as counts), but is
        # still the text it is.
        for command in (("solve",), ("check",), ("dump",), ("render", "x.png")):
            cases.append(((command[0], "long.txt", *command[1:]), 1,
                          "long.txt reads as a level text; pack it into a level file first"))
        self.write("text.txt", "coin 320 100\nobstacle 500 320\n")
        self.write("long.txt", "# the first ring, from the top\n" + "coin 320 100\n" * 300)
        for args, status, message in cases:
            with self.subTest(args):
                before = self.listing()
                start = time.monotonic()
                r = self.tool(*args)
                self.assertLess(time.monotonic() - start, 5)  # nothing read it all
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertNotIn("terminate", r.stderr)
                self.assertEqual(self.listing(), before)

    def test_texts_it_refuses_say_what_they_hold(self):
        cases = [
            (b"\xff\xfec\x00o\x00i\x00n\x00", "t.txt:1: the text is UTF-16"),
            (b"coin 1 2\nco\x1b[31min 1 2\n", 't.txt:2: unknown word "co\\x1b[31min"'),
            (b"coin 1 \x00\n", 't.txt:1: Y coordinate "\\x00" is not a whole number'),
            (b"x" * 100000 + b" 1 2\n", 't.txt:1: unknown word "' + "x" * 32 + '..."'),
            (b"coin 1 1\n" + b"#" * (1 << 20), "cannot read t.txt: larger than 1 MiB"),
        ]
        for text, message in cases:
            with self.subTest(message):
                self.write("t.txt", text)
                r = self.tool("pack", "t.txt", "out")
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertLess(len(r.stderr), 200)
                self.assertNotIn("\x1b", r.stderr)
                self.assertFalse(os.path.exists(self.path("out")))
        # A UTF-8 byte order mark, as some editors write, is no fault.
        self.write("t.txt", b"\xef\xbb\xbf" + self.GOOD.encode())
        self.assertEqual(self.tool("pack", "t.txt", "out").returncode, 0)
        with open(self.path("out"), "rb") as f:
            self.assertEqual(f.read(), self.PACKED)

    def test_outputs_that_are_not_plain_files(self):
        self.write("l.txt", self.GOOD)
        os.mkfifo(self.path("fifo"))
        os.mkdir(self.path("dir"))
        for out, reason in (("fifo", "not a regular file; not replacing it"),
                            ("dir", "Is a directory"), ("/dev/null", "not a regular file")):
            with self.subTest(out):
                before = self.listing()
                r = self.tool("pack", "l.txt", out)
                self.assertEqual(r.returncode, 1)
                self.assertIn(f"orbit-level: cannot write {out}: {reason}", r.stderr)
                self.assertEqual(self.listing(), before)
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("fifo")).st_mode))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    def test_a_symlink_is_followed_and_stays(self):
        self.write("l.txt", self.GOOD)
        os.mkdir(self.path("sub"))
        self.write("sub/target", b"old")
        os.symlink("sub/target", self.path("link"))
        os.symlink("sub/new", self.path("dangling"))
        for link, target in (("link", "sub/target"), ("dangling", "sub/new")):
            with self.subTest(link):
                self.assertEqual(self.tool("pack", "l.txt", link).returncode, 0)
                self.assertTrue(os.path.islink(self.path(link)))
                with open(self.path(target), "rb") as f:
                    self.assertEqual(f.read(), self.PACKED)
        self.assertEqual(sorted(os.listdir(self.path("sub"))), ["new", "target"])

    def test_modes_follow_the_umask_or_stay(self):
        self.write("l.txt", self.GOOD)
        for mode in (0o600, 0o444):
            self.write(f"m{mode:o}", b"old")
            os.chmod(self.path(f"m{mode:o}"), mode)
        r = subprocess.run(["sh", "-c", f'umask 077 && "{TOOL}" pack l.txt new && '
                           f'"{TOOL}" pack l.txt m600 && "{TOOL}" pack l.txt m444'],
                           cwd=self.dir, capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name, mode in (("new", 0o600), ("m600", 0o600), ("m444", 0o444)):
            self.assertEqual(stat.S_IMODE(os.stat(self.path(name)).st_mode), mode, name)

    def test_the_output_is_never_an_input(self):
        self.tool("pack", self.write("l.txt", self.GOOD), "lvl")
        os.symlink("lvl", self.path("alias"))
        for args in (("render", "lvl", "lvl"), ("render", "lvl", "alias"),
                     ("solve", "lvl", "--plan-out", "lvl"), ("pack", "l.txt", "l.txt")):
            with self.subTest(args):
                r = self.tool(*args)
                self.assertEqual(r.returncode, 1)
                self.assertIn("is the input", r.stderr)
                with open(self.path("lvl"), "rb") as f:
                    self.assertEqual(f.read(), self.PACKED)
                with open(self.path("l.txt")) as f:
                    self.assertEqual(f.read(), self.GOOD)

    def test_standard_output_that_fails(self):
        self.tool("pack", self.write("l.txt", self.GOOD), "lvl")
        with open("/dev/full", "w") as full:
            r = subprocess.run([TOOL, "dump", "lvl"], cwd=self.dir, stdout=full,
                               stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write to standard output: No space left on device", r.stderr)
        p = subprocess.Popen([TOOL, "dump", "lvl"], cwd=self.dir, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        p.stdout.close()  # nobody reads: the write fails with a broken pipe
        self.assertEqual(p.wait(60), 1)
        self.assertIn("cannot write to standard output: Broken pipe", p.stderr.read())
        p.stderr.close()

    def test_write_failures_name_their_reason_and_leave_nothing(self):
        self.tool("pack", self.write("l.txt", self.GOOD), "lvl")
        long_name = "x" * 255  # the longest name a folder entry may have
        r = self.tool("render", "lvl", long_name)
        self.assertEqual(r.returncode, 0, r.stderr)
        os.remove(self.path(long_name))

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))

        before = self.listing()
        r = subprocess.run([TOOL, "render", "lvl", "big.png"], cwd=self.dir, capture_output=True,
                           text=True, timeout=60, preexec_fn=small_files)
        self.assertEqual(r.returncode, 1)
        self.assertIn("orbit-level: cannot write big.png: File too large", r.stderr)
        self.assertEqual(self.listing(), before)  # the temporary file is gone too
        os.chmod(self.dir, 0o555)
        try:
            if os.geteuid() != 0:  # root writes anywhere
                r = self.tool("pack", "l.txt", "new")
                self.assertIn("cannot write new: Permission denied", r.stderr)
        finally:
            os.chmod(self.dir, 0o755)

    def test_a_signal_during_the_write_leaves_no_temporary_file(self):
        # strace holds the tool's first write for seconds, with the temporary file open.
        self.write("l.txt", self.GOOD)
        before = self.listing()
        tracer = subprocess.Popen(
            ["strace", "-f", "-o", "/dev/null", "-e", "trace=write",
             "-e", "inject=write:delay_enter=5000000:when=1", TOOL, "pack", "l.txt", "out"],
            cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 10
            while not any(n.startswith(".orbit-level-") for n in os.listdir(self.dir)):
                self.assertLess(time.monotonic(), deadline, "no temporary file appeared")
                time.sleep(0.01)
            for pid in os.listdir("/proc"):
                try:
                    with open(f"/proc/{pid}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
                    if parent == tracer.pid and os.readlink(f"/proc/{pid}/exe") == os.path.realpath(TOOL):
                        os.kill(int(pid), signal.SIGINT)
                except (OSError, ValueError, IndexError):
                    continue
            # strace ends the way its tracee did: by the signal.
            self.assertIn(tracer.wait(20), (-signal.SIGINT, 128 + signal.SIGINT))
        finally:
            tracer.kill()
            tracer.wait()
        self.assertEqual(self.listing(), before)

    def test_solve_arguments(self):
        self.tool("pack", self.write("l.txt", "coin 334 320\n"), "lvl")
        usage = [
            (("--angle", "nan"), "--angle takes a finite number"),
            (("--angle", "inf"), "--angle takes a finite number"),
            (("--angle", "-inf"), "--angle takes a finite number"),
            (("--angle", "1e40"), "--angle takes a finite number"),  # too large for a float
            (("--angle", ""), "--angle takes a finite number"),
            (("--angle", " 5"), "--angle takes a finite number"),
            (("--angle",), "--angle needs a value"),
            (("--radius",), "--radius needs a value"),
            (("--radius", "295"), "--radius takes a whole number from -294 to 294"),
            (("--radius", "99999999999999999999"), "--radius takes a whole number"),
            (("--radius", "1.5"), "--radius takes a whole number"),
            (("--plan-out", ""), "--plan-out needs a file name"),
            (("--time-limit", "-1"), "--time-limit takes a number of seconds, 0 or more"),
            (("--time-limit", "soon"), "--time-limit takes a number of seconds"),
            (("--time-limit",), "--time-limit needs a value"),
            (("--max-states", "0"), "--max-states takes a whole number above 0"),
            (("--max-states", "-5"), "--max-states takes a whole number above 0"),
            (("--max-states", "1e6"), "--max-states takes a whole number above 0"),
            (("--max-states", "99999999999999999999999"), "--max-states takes a whole number"),
        ]
        for args, message in usage:
            with self.subTest(args):
                r = self.tool("solve", "lvl", *args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(message, r.stderr)
        for option, a, b in (("--angle", "1", "2"), ("--radius", "1", "1"),
                             ("--time-limit", "1", "2"), ("--max-states", "9", "9"),
                             ("--plan-out", "p", "q")):
            with self.subTest(twice=option):
                r = self.tool("solve", "lvl", option, a, option, b)
                self.assertEqual(r.returncode, 2)
                self.assertIn(f"{option} is given twice", r.stderr)
        for value, shown in (("1e-50", "2"), ("-0", "2"), ("-2", "0")):
            with self.subTest(value):
                r = self.tool("solve", "lvl", "--angle", value)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"next level starts with --angle {shown} ", r.stdout)

    def test_time_limits_of_any_size(self):
        # A tiny limit is a limit, not none; a huge one is a number like any other.
        self.tool("pack", self.write("l.txt", "coin 320 100\n"), "lvl")  # some 50000 states
        for limit, status, said in (("1e-50", 4, "lvl: gave up: the time limit ran out"),
                                    ("1e39", 0, "lvl: won in frame 236 ("),
                                    ("0x1p-60", 4, "lvl: gave up: the time limit ran out")):
            with self.subTest(limit):
                r = self.tool("solve", "lvl", "--time-limit", limit)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertIn(said, r.stdout)

    def test_outputs_are_checked_before_the_work(self):
        """An output that cannot be written is said before a search or a game, not after
        it: no display is needed, since no game starts."""
        self.tool("pack", self.write("l.txt", "coin 320 100\n"), "lvl")
        shutil.copy(self.path("lvl"), self.path("rec.1"))
        os.mkdir(self.path("dir.1"))
        os.mkdir(self.path("locked"))
        os.chmod(self.path("locked"), 0o500)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                  "SDL_VIDEODRIVER")}
        cases = [
            (("solve", "lvl", "--plan-out", "missing/p"),
             "cannot write missing/p: No such file or directory"),
            (("solve", "lvl", "lvl", "--plan-out", "dir"), "cannot write dir.1: Is a directory"),
            (("solve", "lvl", "--plan-out", "l.txt/p"), "cannot write l.txt/p: Not a directory"),
            (("play", "rec.1", "--record", "rec"), "rec.1 is the input rec.1; not overwriting it"),
            (("play", "lvl", "--record", "dir"), "cannot write dir.1: Is a directory"),
            (("play", "lvl", "lvl", "--record", "missing/r"),
             "cannot write missing/r.1: No such file or directory"),
        ]
        if os.geteuid() != 0:  # root writes where it likes
            cases.append((("play", "lvl", "--record", "locked/r"),
                          "cannot write locked/r.1: Permission denied"))
        before = sorted(os.listdir(self.dir))
        for args, message in cases:
            with self.subTest(args):
                r = self.tool(*args, env=env)
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(f"orbit-level: {message}", r.stderr)
                self.assertEqual(r.stdout, "")  # no verdict: nothing was searched
                self.assertNotIn("Cannot open the game window", r.stderr)  # nor played
                self.assertEqual(sorted(os.listdir(self.dir)), before)
        with open(self.path("rec.1"), "rb") as f, open(self.path("lvl"), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_solve_says_plainly_why_there_is_no_plan(self):
        self.tool("pack", self.write("l.txt", "coin 1 1\nobstacle 334 320\n"), "start")
        r = self.tool("solve", "start")
        self.assertEqual(r.returncode, 3)
        self.assertIn("touches an obstacle in the first frame, whatever the keys", r.stdout)
        self.tool("pack", self.write("l.txt", "coin 30 320\n"), "far")
        r = self.tool("check", "far")
        self.assertIn("1 coin and 0 obstacles", r.stdout)



def spiral(coins, obstacles, pitch, spacing):
    """A level too big for a plain search: coins on a spiral out from the centre, obstacles
    on another between its turns."""
    lines = []
    for i in range(coins):
        r, t = 40 + pitch * i, math.radians(137.5 * i)
        lines.append("coin %d %d" % (320 + r * math.cos(t), 320 + r * math.sin(t)))
    for i in range(obstacles):
        r, t = 70 + spacing * i, math.radians(137.5 * i + 68)
        lines.append("obstacle %d %d" % (320 + r * math.cos(t), 320 + r * math.sin(t)))
    return "\n".join(lines) + "\n"


def wait_for_cpu(pid, seconds):
    """Waits until process `pid` has used `seconds` of processor time."""
    ticks = os.sysconf("SC_CLK_TCK")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        if (int(fields[11]) + int(fields[12])) / ticks >= seconds:  # utime, stime
            return
        time.sleep(0.02)
    raise AssertionError(f"process {pid} used less than {seconds} s of processor time")


class BigLevels(Folder):
    """solve on levels whose search grows large: its bounds, its progress and Ctrl-C, memory
    that runs out, and the plan files it writes, all or none."""

    def setUp(self):
        super().setUp()
        self.tool("pack", self.write("s40.txt", spiral(40, 10, 6.5, 23)), "s40")
        self.tool("pack", self.write("s60.txt", spiral(60, 15, 4.4, 15)), "s60")

    def listing(self):
        return sorted(os.listdir(self.dir))

    def test_bounds_on_the_search(self):
        # The shortest plan of s40 takes some 3.5 million states to prove.
        cases = [
            ((), 0, "s40: won in frame 903 (", None),
            (("--max-states", "600000"), 4, "s40: gave up after 6", None),
            (("--max-states", "2000000"), 0, "s40: won in frame 1128 (",
             "not proven shortest: the bound on states was reached"),
        ]
        for args, status, start, proof in cases:
            with self.subTest(args):
                r = self.tool("solve", "s40", "--time-limit", "0", "--plan-out", "p", *args)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertTrue(r.stdout.startswith(start), r.stdout)
                self.assertEqual(r.stderr, "")  # no progress where no terminal is
                if status == 0:
                    first = r.stdout.splitlines()[0]
                    self.assertEqual(proof is None, "not proven" not in first, first)
                    if proof:
                        self.assertTrue(first.endswith(proof), first)
                    render = self.tool("render", "s40", "t.png", "--plan", "p")
                    frames = re.search(r"won in frame ([0-9]+)", first).group(1)
                    self.assertIn(f"the level is won in frame {frames}\n", render.stdout)
                    os.remove(self.path("p"))
                    os.remove(self.path("t.png"))
                self.assertNotIn("p", self.listing())
        # A time limit is kept to within a fraction of a second of work.
        begin = time.monotonic()
        r = self.tool("solve", "s60", "--time-limit", "0.3")
        self.assertLess(time.monotonic() - begin, 10)
        self.assertRegex(r.stdout.splitlines()[0], r"not proven shortest: the time limit ran out$|"
                         r"gave up: the time limit ran out after [0-9]+ states")

    def test_a_bound_spent_on_level_1_is_not_a_verdict_on_level_2(self):
        # s40's own search takes the states' bound: level 2 gets what is left, one state, and
        # the game's search does not begin. Level 2 is said not searched, not said not won.
        self.tool("pack", self.write("up.txt", "coin 320 100\n"), "up")
        r = self.tool("solve", "s40", "up", "--max-states", "2000000", "--time-limit", "0")
        self.assertEqual(r.returncode, 4, r.stdout + r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(lines[1], "up: not searched to the end from there; "
                                   "not searched from any other way of winning s40")
        self.assertNotIn("not won", r.stdout)
        self.assertTrue(lines[2].startswith("the game: gave up: the bound on states was reached"))
        # Searched alone from where s40's plan leaves the player, up is won at once.
        start = re.search(r"--angle \S+ --radius \S+", self.tool("solve", "s40", "--max-states",
                                                                   "2000000", "--time-limit",
                                                                   "0").stdout).group(0)
        alone = self.tool("solve", "up", *start.split())
        self.assertEqual(alone.returncode, 0, alone.stdout)

    def test_out_of_memory_is_said_plainly(self):
        # Under a limit on its address space the search stops where memory runs out: no
        # plan yet, or the beam's plan, said not proven shortest. Nothing else is written.
        cases = [
            (30, 4, r"s60: gave up: out of memory after [0-9]+ states \([0-9.]+ s\)$"),
            (60, 0, r"s60: won in frame [0-9]+ \([0-9]+ states, [0-9.]+ s\), "
                    r"not proven shortest: memory ran out$"),
        ]
        for megabytes, status, line in cases:
            with self.subTest(megabytes):
                before = self.listing()

                def limit():
                    resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))
                    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

                r = subprocess.run([TOOL, "solve", "s60", "--time-limit", "0", "--plan-out", "p"],
                                   cwd=self.dir, capture_output=True, text=True, timeout=100,
                                   preexec_fn=limit)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertRegex(r.stdout.splitlines()[0], line)
                self.assertEqual(r.stderr, "")
                self.assertEqual(self.listing(), sorted(before + (["p"] if status == 0 else [])))
                if status == 0:
                    os.remove(self.path("p"))

    def solve_on_a_terminal(self, args, progress, then=lambda p: None):
        """Runs solve with standard error on a terminal until that shows `progress` (a bytes
        pattern) or the search ends, then calls `then` with the process. Returns its exit
        status, its standard output and what the terminal showed."""
        master, slave = pty.openpty()
        p = subprocess.Popen([TOOL, "solve", *args], cwd=self.dir, stdout=subprocess.PIPE,
                             stderr=slave, text=True)
        os.close(slave)
        seen = b""
        try:
            deadline = time.monotonic() + 30
            while not re.search(progress, seen):
                self.assertLess(time.monotonic(), deadline, seen)
                try:
                    seen += os.read(master, 4096)
                except OSError:  # the search ended without a word of progress
                    break
            then(p)
            out, _ = p.communicate(timeout=60)
        finally:
            p.kill()
            p.wait()
            os.close(master)
        return p.returncode, out, seen.decode()

    def test_progress_on_a_terminal_and_ctrl_c(self):
        # Standard error on a terminal shows how far the search has come once it passes a
        # second; Ctrl-C ends it with what it knows.
        progress = rb"s60: frame [0-9]+, [0-9]+ states, [0-9.]+ s"
        status, out, seen = self.solve_on_a_terminal(
            ("s60", "--time-limit", "0", "--plan-out", "p"), progress,
            lambda p: p.send_signal(signal.SIGINT))
        self.assertRegex(seen.encode(), progress)
        first = out.splitlines()[0]
        if status == 0:
            self.assertRegex(first, r"won in frame [0-9]+ .*not proven shortest: it was stopped$")
            self.assertTrue(os.path.exists(self.path("p")))
        else:
            self.assertEqual(status, 4, out)
            self.assertRegex(first, r"s60: stopped after [0-9]+ states \([0-9.]+ s\); no plan")
            self.assertNotIn("p", self.listing())

    def test_progress_of_the_game_while_level_1_is_searched(self):
        # The game's search shows how far it has come from its start: while level 1 is
        # searched alone too (s60 takes it to the time limit), as the game's frame and states.
        progress = rb"the game: frame [0-9]+, [0-9]+ states, [0-9.]+ s"
        _, out, seen = self.solve_on_a_terminal(("s60", "s40", "--time-limit", "3"), progress)
        self.assertRegex(seen.encode(), progress)
        self.assertTrue(out.startswith("s60: "), out)

    def test_ignored_signals_stay_ignored(self):
        # A script's background job starts with SIGINT ignored, nohup with SIGHUP: the search
        # runs on to its own limit, also once its plan files have been checked (which sets up
        # the clean-up of their temporary files on those signals), and writes them.
        self.tool("pack", self.write("near.txt", "coin 334 320\n"), "near")
        cases = [
            (("s60", "--time-limit", "3"), (signal.SIGINT,), []),
            (("near", "s40", "--time-limit", "3", "--plan-out", "p"),
             (signal.SIGINT, signal.SIGHUP), ["p.1", "p.2"]),
        ]
        for args, ignored, written in cases:
            with self.subTest(args):
                def ignore():
                    for sig in ignored:
                        signal.signal(sig, signal.SIG_IGN)

                p = subprocess.Popen([TOOL, "solve", *args], cwd=self.dir,
                                     stdout=subprocess.PIPE, text=True, preexec_fn=ignore)
                try:
                    wait_for_cpu(p.pid, 0.3)  # in the search, its outputs checked
                    for sig in ignored:
                        p.send_signal(sig)
                    out, _ = p.communicate(timeout=60)
                finally:
                    p.kill()
                    p.wait()
                self.assertIn(p.returncode, (0, 4) if not written else (0,), out)
                self.assertNotIn("stopped", out)
                if not written:
                    self.assertIn("the time limit ran out", out)
                for name in written:
                    self.assertTrue(os.path.exists(self.path(name)), self.listing())

    def test_plan_files_are_written_all_or_none(self):
        # When PLAN.2 cannot be written, PLAN.1 stays as the user had it: a file, or a
        # symlink and the file it leads to. The outputs are checked before the search, so
        # PLAN.2 is made unwritable while s40 is being searched.
        self.tool("pack", self.write("near.txt", "coin 334 320\n"), "near")
        os.mkdir(self.path("sub"))
        cases = [
            ("regular P.1, P.2 a folder", "P.1", lambda: os.mkdir(self.path("P.2")),
             "cannot write P.2: Is a directory"),
            ("regular P.1, P.2 a FIFO", "P.1", lambda: os.mkfifo(self.path("P.2")),
             "cannot write P.2: not a regular file"),
            ("symlinked P.1, P.2 in a missing folder", "sub/target",
             lambda: os.symlink("missing/plan", self.path("P.2")),
             "cannot write P.2: No such file or directory"),
        ]
        for name, old, unwritable, message in cases:
            with self.subTest(name):
                self.write(old, "old")
                if old != "P.1":
                    os.symlink(old, self.path("P.1"))
                p = subprocess.Popen([TOOL, "solve", "near", "s40", "--plan-out", "P"],
                                     cwd=self.dir, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                try:
                    wait_for_cpu(p.pid, 0.3)  # well into the search, long past the check
                    unwritable()
                    before = self.listing() + sorted(os.listdir(self.path("sub")))
                    out, err = p.communicate(timeout=60)
                finally:
                    p.kill()
                    p.wait()
                self.assertEqual(p.returncode, 1, out + err)
                self.assertIn(message, err)
                self.assertIn("near: won in frame 1\n", out)  # the game was solved
                self.assertIn("s40: won in frame ", out)
                with open(self.path(old)) as f:
                    self.assertEqual(f.read(), "old")
                self.assertEqual(os.path.islink(self.path("P.1")), old != "P.1")
                self.assertEqual(self.listing() + sorted(os.listdir(self.path("sub"))), before)
                for n in ("P.1", "P.2", old):  # for the next case
                    if os.path.isdir(self.path(n)) and not os.path.islink(self.path(n)):
                        os.rmdir(self.path(n))
                    elif os.path.lexists(self.path(n)):
                        os.remove(self.path(n))


class TheLargestLevels(Folder):
    """Levels as big as the format allows: the time limit and Ctrl-C are kept within half a
    second, also while such a level is being laid out and within a frame's work."""

    def setUp(self):
        super().setUp()
        # 255 coins packed in a disc around the centre: many touched in every frame, so that
        # laying the level out, and each frame's work, take long.
        rng = random.Random("orbit 255 coins")
        coins = []
        while len(coins) < 255:
            x, y = rng.randint(260, 380), rng.randint(260, 380)
            if (x - 320) ** 2 + (y - 320) ** 2 <= 60 * 60:
                coins.append(f"coin {x} {y}")
        self.tool("pack", self.write("d255.txt", "\n".join(coins) + "\n"), "d255")
        rings = ["coin %d %d" % (320 + r * math.cos(t), 320 + r * math.sin(t))
                 for r in (120, 220) for t in (math.radians(360 * i / 64) for i in range(64))]
        self.tool("pack", self.write("r128.txt", "\n".join(rings) + "\n"), "r128")

    def test_the_time_limit_and_ctrl_c_answer_within_half_a_second(self):
        cases = [  # the arguments, and the time limit or None for Ctrl-C after 0.2 s of work
            (("d255", "--time-limit", "0.2"), 0.2),
            (("d255", "d255", "--time-limit", "0.5"), 0.5),
            (("r128", "r128", "--time-limit", "0.7"), 0.7),
            (("d255", "--time-limit", "0"), None),
            (("r128", "r128", "--time-limit", "0"), None),
        ]
        for args, limit in cases:
            with self.subTest(args):
                other_work = OtherWork()
                began = time.monotonic()
                used = resource.getrusage(resource.RUSAGE_CHILDREN)
                p = subprocess.Popen([TOOL, "solve", *args], cwd=self.dir,
                                     stdout=subprocess.PIPE, text=True)
                try:
                    if limit is None:
                        wait_for_cpu(p.pid, 0.2)
                        p.send_signal(signal.SIGINT)
                        began, limit = time.monotonic(), 0
                    out, _ = p.communicate(timeout=120)
                finally:
                    p.kill()
                    p.wait()
                late = time.monotonic() - began - limit
                ended = resource.getrusage(resource.RUSAGE_CHILDREN)
                cpu = (ended.ru_utime - used.ru_utime) + (ended.ru_stime - used.ru_stime)
                self.assertIn(p.returncode, (0, 4), out)
                said = "the time limit ran out" if limit else "stopped"
                self.assertIn(said, out)
                print(f"\n{' '.join(args)}: answered {late:.2f} s past the "
                      f"{'limit' if limit else 'signal'}, {cpu:.2f} s of processor time",
                      file=sys.stderr)
                # The search runs on one thread: by the limit it has used no more processor
                # time than the limit (by the signal, the 0.2 s waited for), however busy the
                # machine. What it uses past that is work it did not stop for.
                self.assertLess(cpu - (limit or 0.2), 0.4, out)
                if other_work.free():
                    self.assertLess(late, 0.5, out)


class LevelMakersLoop(Folder):
    """Solving the whole game, drawing a plan's track, and what play refuses before the game
    starts (play in a real X server is tests/play_test.py)."""

    def test_solve_of_two_levels_plans_the_whole_game(self):
        # Each level's part replays to its win in the frames claimed, level 2's from where
        # the output says level 1 leaves the player; the game is never longer than level
        # 1's shortest plan followed by level 2's shortest from where that one ends. With no
        # time limit: a busy machine would otherwise end the proof early.
        for start in ((), ("--angle", "77.5", "--radius", "-40")):
            with self.subTest(start=start):
                r = self.tool("solve", *SHIPPED, *start, "--time-limit", "0", "--plan-out", "game")
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                won = [int(f) for f in re.findall(r"^.*/[12]: won in frame (\d+)", r.stdout, re.M)]
                self.assertEqual(len(won), 2, r.stdout)
                total = re.search(r"^the game: won in frame (\d+) \(\d+ states, [0-9.]+ s\)$",
                                  r.stdout, re.M)
                self.assertIsNotNone(total, r.stdout)
                self.assertEqual(int(total.group(1)), sum(won))
                self.assertIn(f"(frame {sum(won)} of the game)", r.stdout)
                starts = re.findall(r"--angle (\S+) --radius (\S+)", r.stdout)
                parts = [("game.1", SHIPPED[0], list(start)),
                         ("game.2", SHIPPED[1],
                          ["--angle", starts[0][0], "--radius", starts[0][1]])]
                for (plan, level, where), frames in zip(parts, won):
                    replay = self.tool("render", level, "t.png", "--plan", plan, *where)
                    self.assertEqual(replay.returncode, 0, replay.stderr)
                    self.assertEqual(replay.stdout.splitlines()[0],
                                     f"the level is won in frame {frames}")

                first = self.tool("solve", SHIPPED[0], *start, "--time-limit", "0")
                angle, radius = re.search(r"--angle (\S+) --radius (\S+)", first.stdout).groups()
                second = self.tool("solve", SHIPPED[1], "--angle", angle, "--radius", radius,
                                   "--time-limit", "0")
                chained = [int(f) for f in
                           re.findall(r": won in frame (\d+)", first.stdout + second.stdout)]
                self.assertLessEqual(sum(won), sum(chained))
                self.assertNotIn("game", sorted(os.listdir(self.dir)))

    def test_the_bound_on_states_holds_over_the_whole_game(self):
        # The bound counts the states of every part of the game's search: level 1's, level 2's
        # from where level 1's plan ends, and the game's. Reached, the plan known is said not
        # proven shortest (the game's fewest frames are 1565, which its search proves past
        # 3,000,000 states), or the search gives up with none.
        cases = [
            (200_000, 4, r"^the game: gave up: the bound on states was reached after (\d+) states"),
            (3_000_000, 0, r"^the game: won in frame \d+ \((\d+) states, [0-9.]+ s\), "
                           r"not proven shortest: the bound on states was reached$"),
        ]
        for bound, status, line in cases:
            with self.subTest(bound=bound):
                r = self.tool("solve", *SHIPPED, "--max-states", str(bound), "--time-limit", "0")
                self.assertEqual(r.returncode, status, r.stdout)
                said = re.search(line, r.stdout, re.M)
                self.assertIsNotNone(said, r.stdout)
                # Stopped after the frame that passed the bound.
                self.assertGreater(int(said.group(1)), bound)
                self.assertLess(int(said.group(1)), bound + 20_000, r.stdout)

    def test_shares_say_where_the_states_went(self):
        # After the answer, unchanged: each part's states, adding up to the answer's; level 2's
        # largest groups, by the frame level 1 was won in, adding up to its part when all are
        # told. Only for a game: one level has one part.
        r = self.tool("solve", *SHIPPED, "--time-limit", "0")
        shared = self.tool("solve", *SHIPPED, "--time-limit", "0", "--shares")
        self.assertEqual((shared.returncode, shared.stderr), (0, ""))
        seconds = re.compile(r"[0-9.]+ s\)")
        answer, _, shares = shared.stdout.partition("states by part")
        self.assertEqual(seconds.sub("", answer), seconds.sub("", r.stdout))
        total = int(re.search(r"^the game: won in frame \d+ \((\d+) states", answer, re.M)[1])
        lines = shares.splitlines()
        self.assertEqual(lines[0], f" ({total} in all):")
        one, two = SHIPPED
        parts = [f"  {one} alone, from the start: ", f"  {two} alone, from where {one}'s plan ends: ",
                 f"  the game's search, {one}: ", f"  the game's search, {two}: "]
        states = []
        for line, start in zip(lines[1:5], parts):
            self.assertTrue(line.startswith(start), line)
            states.append(int(line[len(start):]))
        self.assertEqual(sum(states), total)
        begun = re.fullmatch(rf"  {re.escape(two)} begun in (\d+) frames, (\d+) of them given "
                             r"up at once: no start there could still win in time", lines[5])
        self.assertIsNotNone(begun, lines[5])
        groups = [re.fullmatch(rf"    {re.escape(two)} begun in frame (\d+): (\d+)", line)
                  for line in lines[6:]]
        self.assertTrue(groups and all(groups), lines[6:])
        frames = [int(g[1]) for g in groups]
        self.assertEqual(frames, sorted(set(frames)))
        self.assertEqual(len(frames), int(begun[1]) - int(begun[2]))  # all told: under 10
        self.assertEqual(sum(int(g[2]) for g in groups), states[3])

        self.tool("pack", self.write("l.txt", "coin 334 320\n"), "lvl")
        r = self.tool("solve", "lvl", "--shares")
        self.assertEqual((r.returncode, r.stdout), (2, ""))
        self.assertIn("--shares needs two level files", r.stderr)

    def test_solve_of_two_levels_writes_no_plan_unless_both_are_won(self):
        self.tool("pack", self.write("near.txt", "coin 334 320\n"), "near")
        self.tool("pack", self.write("far.txt", "coin 1000 1000\n"), "far")
        r = self.tool("solve", "near", "far", "--plan-out", "p")
        self.assertEqual(r.returncode, 3)
        self.assertRegex(r.stdout, r"\Anear: won in frame 1\n"
                                   r"far: no plan after any way of winning near: no orbit radius "
                                   r"within 294 reaches coin 1 at \(1000, 1000\)\n"
                                   r"the game: no plan \(\d+ states, [0-9.]+ s\)\n\Z")
        self.assertFalse([f for f in sorted(os.listdir(self.dir)) if f.startswith("p")])
        r = self.tool("solve", "near", "missing", "--plan-out", "p")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")  # nothing solved before the files are all read
        # The second plan cannot be written: the first is taken back.
        os.mkdir(self.path("q.2"))
        r = self.tool("solve", "near", "near", "--plan-out", "q")
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write q.2", r.stderr)
        self.assertFalse(os.path.exists(self.path("q.1")))

    def test_render_with_a_plan(self):
        self.tool("pack", self.write("l.txt", "coin 334 320\nobstacle 500 500\n"), "lvl")
        self.write("plan", "# one frame\n- 1\nA 5\n")
        r = self.tool("render", "lvl", "t.png", "--plan", "plan", "--angle", "0")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout.splitlines()[:2],
                         ["the level is won in frame 1",
                          "frame 1: coin at (334, 320) taken from (334, 320)"])
        self.assertIn("obstacle at (500, 500): nearest", r.stdout)
        with open(self.path("t.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # From another start the same plan ends elsewhere: the start is honoured.
        r = self.tool("render", "lvl", "t.png", "--plan", "plan", "--angle", "180",
                      "--radius", "15")
        self.assertIn("the plan runs out after frame 6, the level goes on", r.stdout)
        for plan, message in (("A 3\nB 4\n", "plan: plan line 2: expected A, S or -"),
                              (None, "cannot read plan")):
            with self.subTest(message):
                if plan is None:
                    os.remove(self.path("plan"))
                else:
                    self.write("plan", plan)
                r = self.tool("render", "lvl", "new.png", "--plan", "plan")
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.path("new.png")))

    def test_play_refuses_what_it_cannot_play_and_leaves_nothing(self):
        """The errors found before the game starts: no display is needed for these."""
        tmp = os.path.join(self.dir, "tmp")
        os.mkdir(tmp)
        env = dict(os.environ, TMPDIR=tmp)
        self.write("bad.txt", "coin 1 2\nstar 3 4\n")
        self.write("good.txt", "coin 334 320\n")
        self.write("short", bytes.fromhex("01 00 01"))
        self.write("plan", "A 1\nS\n")
        self.write("utf16.txt", "coin 334 320\n".encode("utf-16"))
        cases = [
            (("bad.txt",), 'bad.txt:2: unknown word "star"'),
            (("utf16.txt",), "utf16.txt:1: the text is UTF-16"),
            (("good.txt", "bad.txt"), 'bad.txt:2: unknown word "star"'),
            (("short",), "short ends after 3 bytes; its counts need 6"),
            (("missing",), "cannot read missing"),
            (("good.txt", "--plan", "plan"), "plan: plan line 2"),
        ]
        for args, message in cases:
            with self.subTest(args):
                r = self.tool("play", *args, env=env)
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertEqual(os.listdir(tmp), [])

    def test_play_needs_the_game_beside_it(self):
        alone = os.path.join(self.dir, "alone")
        os.mkdir(alone)
        shutil.copy(TOOL, alone)
        self.write("good.txt", "coin 334 320\n")
        r = self.tool("play", "good.txt", tool=os.path.join(alone, "orbit-level"))
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"cannot find the game: {alone}/orbit", r.stderr)

    def test_play_passes_on_the_games_status_when_it_has_no_window(self):
        tmp = os.path.join(self.dir, "tmp")
        os.mkdir(tmp)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                  "SDL_VIDEODRIVER")}
        env["TMPDIR"] = tmp
        self.write("good.txt", "coin 334 320\n")
        # A level file followed by 2 MiB of zeros is the level file it starts with.
        self.tool("pack", "good.txt", "big")
        with open(self.path("big"), "ab") as f:
            f.write(bytes(2 << 20))
        for level, extra, said in (
                ("good.txt", (), ""), ("good.txt", ("--plan", self.write("plan", "- 1\n")), ""),
                ("good.txt", ("--record", "rec"), ""),
                ("big", ("--record", "rec"), "warning: big has 2097152 bytes after its last entry")):
            with self.subTest(level=level, extra=extra):
                before = sorted(os.listdir(self.dir))
                r = self.tool("play", level, *extra, env=env)
                self.assertEqual(r.returncode, 255)
                self.assertIn("Cannot open the game window", r.stderr)
                self.assertIn(said, r.stderr)
                self.assertEqual(os.listdir(tmp), [])
                self.assertEqual(sorted(os.listdir(self.dir)), before)  # no rec.1

    def test_play_names_the_temporary_folder_and_the_true_reason(self):
        """Where play makes its private folder: TMPDIR unless unset or empty, then /tmp."""
        self.write("good.txt", "coin 334 320\n")
        plain = self.write("plain", "not a folder")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                  "SDL_VIDEODRIVER")}
        full = noexec = None
        if os.geteuid() == 0:  # small file systems of its own, mounted for the test
            full, noexec = self.mount("size=64k"), self.mount("noexec")
        cases = [
            # TMPDIR, status, what standard error says
            (plain, 1, f"cannot make a temporary folder in TMPDIR ({plain}): Not a directory"),
            (self.path("missing"), 1, "cannot make a temporary folder in TMPDIR "
                                      f"({self.path('missing')}): No such file or directory"),
            ("", 255, "Cannot open the game window"),  # an empty TMPDIR is /tmp: it plays
        ]
        if full:
            cases.append((full, 1, "No space left on device"))
        if noexec:  # no program may start there: the game plays in this process instead
            cases.append((noexec, 255, "Cannot open the game window"))
        for tmpdir, status, message in cases:
            with self.subTest(tmpdir=tmpdir):
                r = self.tool("play", "good.txt", env=dict(env, TMPDIR=tmpdir))
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr)
                if tmpdir in (full, noexec):
                    self.assertEqual(os.listdir(tmpdir), [])
        if not full:
            self.skipTest("mounting a full and a noexec file system needs root")

    def mount(self, options):
        """A small tmpfs of its own, unmounted when the test ends."""
        where = tempfile.mkdtemp(prefix="orbit-level-mount-")
        self.addCleanup(os.rmdir, where)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size=64k,{options}", "tmpfs", where],
                       check=True)
        self.addCleanup(subprocess.run, ["umount", where], check=True)
        return where


class RunLinks(Folder):
    """A run's link from level and plan files (link) and back (open-link); the game's page
    shares and opens the same links. Played games are tests/play_test.py's."""

    NEAR = bytes.fromhex("01 00 4e 01 40 01")  # a coin on the start: won in the first frame
    FAR = bytes.fromhex("01 00 e8 03 e8 03")  # a coin out of reach: the level never ends

    def plan(self, name, text):
        return self.write(name, "# a plan\n" + text)

    def test_the_solvers_plans_go_to_a_link_and_back(self):
        r = self.tool("solve", *SHIPPED, "--plan-out", "shipped")
        self.assertEqual(r.returncode, 0, r.stderr)
        frames = re.search(r"^the game: won in frame (\d+)", r.stdout, re.M).group(1)
        made = self.tool("link", *SHIPPED, "--plan", "shipped.1", "--plan", "shipped.2")
        self.assertEqual((made.returncode, made.stderr), (0, ""))
        self.assertRegex(made.stdout, rf"^#1=[^&]+&2=[^&]+&k1=[^&]+&k2=[^&]+&end=game-complete\."
                                      rf"{frames}\n$")
        # A whole address, with a name the page may add; or the fragment alone.
        for link in ("https://example.org/orbit/?x=1#watch&" + made.stdout.strip()[1:],
                     made.stdout.strip()):
            with self.subTest(link[:30]):
                opened = self.tool("open-link", link, "run")
                self.assertEqual((opened.returncode, opened.stderr), (0, ""))
                self.assertEqual(opened.stdout,
                                 "the levels went to run.level1 and run.level2\n"
                                 f"the keys of level 1 ({len(self.plan_steps('shipped.1'))} "
                                 "frames) went to run.1\n"
                                 f"the keys of level 2 ({len(self.plan_steps('shipped.2'))} "
                                 "frames) went to run.2\n"
                                 "the run claims every coin of both levels was taken in frame "
                                 f"{frames}\n"
                                 "the keys replay to that ending, in level 2: the run fits\n")
                for mine, theirs in (("run.level1", SHIPPED[0]), ("run.level2", SHIPPED[1]),
                                     ("run.1", self.path("shipped.1")),
                                     ("run.2", self.path("shipped.2"))):
                    with open(self.path(mine), "rb") as a, open(theirs, "rb") as b:
                        self.assertEqual(a.read(), b.read(), mine)

    def plan_steps(self, name):
        steps = []
        with open(self.path(name)) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    key, count = line.split()
                    steps += [key] * int(count)
        return steps

    def test_link_makes_a_run_only_of_plans_that_fit(self):
        near, far = self.write("near", self.NEAR), self.write("far", self.FAR)
        self.plan("one", "- 1\n")
        self.plan("three", "A 3\n")
        self.plan("five", "S 5\n")
        cases = [
            (("near", "far", "--plan", "one", "--plan", "five"), 0, "#1=AQBOAUAB&2=AQDoA-gD"
             "&k1=-&k2=S5&end=quit.6\n"),
            (("near", "far", "--plan", "one"), 0, "&k1=-&k2=&end=quit.1\n"),
            (("far", "near", "--plan", "five"), 0, "&k1=S5&k2=&end=quit.5\n"),
            (("near", "near", "--plan", "one", "--plan", "one"), 0, "&end=game-complete.2\n"),
            (("near", "far", "--plan", "three", "--plan", "one"), 1,
             "orbit-level: the plans do not make a run of these levels: level 1 is won in "
             "frame 1, but the run has 3 frames of keys for it\n"),
            (("far", "near", "--plan", "three", "--plan", "one"), 1,
             "the run has keys for level 2, but level 1 is not won by the end of its 3 frames"),
            (("near", "near", "--plan", "one", "--plan", "three"), 1,
             "the run has 4 frames of keys, but the game ends in frame 2: every coin"),
            (("near", "far", "--plan", "missing"), 1, "cannot read missing"),
            (("near", "far"), 2, "link takes a plan for level 1"),
            (("near", "far", "--plan", "one", "--plan", "one", "--plan", "one"), 2, "usage:"),
            (("near", "--plan", "one"), 2, "link takes two levels"),
        ]
        for args, status, said in cases:
            with self.subTest(args):
                r = self.tool("link", *args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(said, r.stdout if status == 0 else r.stderr)
                if status:
                    self.assertEqual(r.stdout, "")
        # Level texts are packed; bytes after a level file's last entry are no part of it.
        self.write("near.txt", "coin 334 320\n")
        self.write("long", self.NEAR + b"\0\0\0")
        for level in ("near.txt", "long"):
            r = self.tool("link", level, "far", "--plan", "one")
            self.assertTrue(r.stdout.startswith("#1=AQBOAUAB&"), r.stdout)

    def test_a_broken_link_says_what_is_broken_and_writes_nothing(self):
        run = "1=AQBOAUAB&2=AQDoA-gD&k1=-&k2=S5&end=quit.6"
        cases = [
            (run.replace("1=AQBOAUAB", "1=AQBOAUAB=="), "the link's level 1 is not base64url"),
            (run.replace("k2=S5", "k2=S05"),
             "the link's keys for level 2 are broken at \"S05\": a count starts with 1 to 9"),
            (run.replace("k1=-", "k1=-1"),
             "the link's keys for level 1 are broken at \"-1\": a count of 1 is left out"),
            (run.replace("quit", "won"), "the link's ending is not one the game has"),
            (run + "&k1=-", "the link gives its keys for level 1 twice"),
            (run[:run.index("&end")], "the link has no ending"),
            ("1=AQBOAUAB&2=AQDoA-gD", "the link has no keys for level 1; it is no run's link"),
            (run.replace("k2=S5", "k2=S5\x1b]0;x\x07"),
             "the link's keys for level 2 are broken at \"\\x1b\": a key is A, S or -"),
        ]
        for link, said in cases:
            with self.subTest(link):
                r = self.tool("open-link", "http://127.0.0.1:8060/#" + link, "out")
                self.assertEqual((r.returncode, r.stdout), (1, ""))
                self.assertEqual(r.stderr, f"orbit-level: {said}\n")
                self.assertEqual(os.listdir(self.dir), [])

    def test_a_run_that_does_not_fit_is_written_and_said(self):
        # Claimed a frame late: the files are there to look at, and the status says it.
        r = self.tool("open-link", "#1=AQBOAUAB&2=AQDoA-gD&k1=-&k2=S5&end=quit.7", "out")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("the run claims Esc was pressed in frame 7\nthe run does not fit: the run "
                      "claims Esc was pressed in frame 7, but its keys run out in frame 6 with "
                      "the game going on\n", r.stdout)
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["out.1", "out.2", "out.level1", "out.level2"])

    def test_the_link_never_chooses_where_files_go(self):
        # The names are the prefix given and fixed endings: nothing in the link (other names,
        # paths, "..") moves them; an output that cannot be written leaves every file as it was.
        os.mkdir(self.path("sub"))
        link = ("#../../x=1&1=AQBOAUAB&/tmp/y=2&2=AQDoA-gD&k1=-&k2=S5&end=quit.6&out=../../z")
        r = self.tool("open-link", link, "sub/run")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["sub"])
        self.assertEqual(sorted(os.listdir(self.path("sub"))),
                         ["run.1", "run.2", "run.level1", "run.level2"])
        with open(self.path("sub/run.1"), "w") as f:
            f.write("mine\n")
        os.remove(self.path("sub/run.2"))
        os.mkdir(self.path("sub/run.2"))  # not a regular file: refused, and nothing written
        r = self.tool("open-link", link, "sub/run")
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write sub/run.2", r.stderr)
        with open(self.path("sub/run.1")) as f:
            self.assertEqual(f.read(), "mine\n")


class ManualPage(Folder):
    """orbit-level(1)'s examples, run as a reader would type them in a fresh folder."""

    PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../dist/man/orbit-level.1.in")

    def examples(self):
        """Each example's commands, with the lines the page shows them printing."""
        with open(self.PAGE, encoding="utf-8") as f:
            page = f.read()
        page = page[page.index(".SH EXAMPLES"):]
        for block in re.findall(r"^\.EX\n(.*?)^\.EE$", page, re.S | re.M):
            text = (block.replace("\\-", "-").replace("\\(mu", "\u00d7")
                    .replace("\\e\n", "").replace("\\e", "\\"))
            commands = []
            for line in text.splitlines():
                if line.startswith("$ "):
                    commands.append([line[2:], []])
                elif commands:
                    commands[-1][1].append(line)
            yield commands

    def test_examples_print_what_the_tool_prints(self):
        build = os.path.dirname(TOOL)
        seconds = re.compile(r"\d+\.\d+ s\)")  # how long a solve took varies
        ran = 0
        for commands in self.examples():
            for command, shown in commands:
                words = command.replace("/usr/lib/orbit/", build + "/").split()
                if words[0] == "cat":  # shows a file the example starts from: write it
                    self.write(words[1], "".join(line + "\n" for line in shown))
                    continue
                if words[:2] == ["orbit-level", "play"]:
                    continue  # needs a display: the play suite plays plans
                with self.subTest(command):
                    r = self.tool(*(w.strip("'\"") for w in words[1:]))
                    self.assertEqual(r.returncode, 0, r.stderr)
                    if shown:  # a command shown without its output only has to succeed
                        printed = r.stdout.replace(build + "/", "/usr/lib/orbit/")
                        self.assertEqual(seconds.sub("s)", printed).splitlines(),
                                         [seconds.sub("s)", line) for line in shown])
                    ran += 1
        self.assertGreaterEqual(ran, 6, "the page's examples were not found")


if __name__ == "__main__":
    unittest.main()
