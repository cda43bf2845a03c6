#!/usr/bin/python3
"""Installing the game: `cmake --install` into a folder of its own, the game started through
its symlink from another folder in a real X server, the menu entry, and the Debian package."""

import os
import shutil
import subprocess
import tempfile
import unittest

from xharness import YELLOW, Case, colour

BUILD = os.path.abspath(os.environ.get("ORBIT_BUILD_DIR", "../build"))


class Install(Case):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmp = tempfile.mkdtemp(prefix="orbit-install-")
        cls.prefix = os.path.join(cls.tmp, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)
        super().tearDownClass()

    def test_layout(self):
        p = self.prefix
        for name in ("orbit", "1", "2", "orbit-level"):
            self.assertTrue(os.path.isfile(os.path.join(p, "lib/orbit", name)), name)
        self.assertEqual(os.readlink(os.path.join(p, "games/orbit")), "../lib/orbit/orbit")
        self.assertEqual(os.readlink(os.path.join(p, "games/orbit-level")),
                         "../lib/orbit/orbit-level")
        self.assertFalse(os.path.exists(os.path.join(p, "bin")))
        for size in (48, 64, 128, 256):
            with open(os.path.join(p, f"share/icons/hicolor/{size}x{size}/apps/orbit.png"),
                      "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(int.from_bytes(head[16:20], "big"), size)
        for doc in ("share/man/man6/orbit.6.gz", "share/man/man1/orbit-level.1.gz",
                    "share/doc/orbit/copyright", "share/doc/orbit/changelog.gz",
                    "share/metainfo/invalid.example.orbit.metainfo.xml"):
            self.assertTrue(os.path.isfile(os.path.join(p, doc)), doc)
        r = subprocess.run([os.path.join(p, "games/orbit-level"), "check",
                            os.path.join(p, "lib/orbit/1")], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_menu_entry_is_valid_and_names_the_installed_game(self):
        entry = os.path.join(self.prefix, "share/applications/orbit.desktop")
        r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        with open(entry) as f:
            lines = f.read().splitlines()
        self.assertIn(f"Exec={self.prefix}/games/orbit", lines)
        self.assertIn("Icon=orbit", lines)

    def test_the_game_runs_through_its_symlink_and_finds_its_levels(self):
        link = os.path.join(self.prefix, "games/orbit")
        g = self.game({}, exe=lambda game: link, cwd="/")
        img = g.wait_for_play()
        # A coin of the shipped first level, on the ring of radius 170 above the centre.
        self.assertEqual(colour(img, 320, 150), YELLOW)
        g.key("key", "Escape")
        self.assertEqual(g.wait_exit(10), 0)

    def play(self, tool):
        """`orbit-level play` through the symlink, from another folder: the game beside it
        runs a level that ends at once, and nothing is left in the temporary folder."""
        tmp = os.path.join(self.tmp, "play-tmp")
        os.makedirs(tmp, exist_ok=True)
        level = os.path.join(self.tmp, "start.txt")
        with open(level, "w") as f:
            f.write("coin 334 320\n")
        env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
        env.update(DISPLAY=self.server.name, TMPDIR=tmp)
        r = subprocess.run([tool, "play", level], cwd="/", env=env, capture_output=True,
                           text=True, timeout=30)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(os.listdir(tmp), [])
        # Alone, without the game beside it, it says where it looked.
        alone = os.path.join(self.tmp, "alone")
        os.makedirs(alone, exist_ok=True)
        shutil.copy(os.path.realpath(tool), alone)
        r = subprocess.run([os.path.join(alone, "orbit-level"), "play", level], env=env,
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"cannot find the game: {alone}/orbit", r.stderr)

    def test_play_from_the_prefix(self):
        self.play(os.path.join(self.prefix, "games/orbit-level"))

    def test_debian_package(self):
        out = os.path.join(self.tmp, "deb")
        subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD, check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        self.assertEqual(len(debs), 1)
        deb = os.path.join(out, debs[0])
        self.assertRegex(debs[0], r"^orbit_[0-9.]+_[a-z0-9]+\.deb$")
        files = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True,
                               check=True).stdout
        for path in ("./usr/lib/orbit/orbit", "./usr/lib/orbit/1", "./usr/lib/orbit/2",
                     "./usr/lib/orbit/orbit-level", "./usr/share/applications/orbit.desktop",
                     "./usr/share/icons/hicolor/64x64/apps/orbit.png"):
            self.assertIn(path, files)
        self.assertIn("./usr/games/orbit -> ../lib/orbit/orbit", files)
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Section", "Depends"],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("Package: orbit", fields)
        self.assertIn("Section: games", fields)
        self.assertRegex(fields, r"libsdl2-2\.0-0 \(>= [0-9.]+\)")
        entry = subprocess.run(f"dpkg-deb --fsys-tarfile {deb} | tar -xO "
                               "./usr/share/applications/orbit.desktop", shell=True,
                               capture_output=True, text=True, check=True).stdout
        self.assertIn("Exec=/usr/games/orbit", entry.splitlines())
        # The package's own (stripped) programs, unpacked: play finds the game beside it.
        root = os.path.join(self.tmp, "deb-root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        self.play(os.path.join(root, "usr/games/orbit-level"))


if __name__ == "__main__":
    unittest.main()
