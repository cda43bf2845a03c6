#!/usr/bin/python3
"""The Debian packages as Debian's own tools see them: lintian, the programs' hardening and
their debug information, the manual pages, the AppStream metadata, the copyright file, the
changelog and the one version number that all of them carry."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = os.path.abspath(os.environ.get("ORBIT_BUILD_DIR", "../build"))
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# Info tags lintian may still print, each with the reason it stays.
EXPECTED_INFO_TAGS = {
    # Debian's debug packages link their documentation folder to the game's; lintian can
    # only follow the link when it sees the source package too, and a CPack build has none.
    "cannot-check-whether-usr-share-doc-symlink-points-to-foreign-package",
}


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def sections(elf):
    out = run("readelf", "-W", "-S", elf).stdout
    return set(re.findall(r"\]\s+(\.\S+)", out))


def build_id(elf):
    return re.search(r"Build ID: ([0-9a-f]+)", run("readelf", "-n", elf).stdout).group(1)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="orbit-package-")
        out = os.path.join(cls.tmp, "out")
        subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD, check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        (cls.deb,) = glob.glob(os.path.join(out, "orbit_*.deb"))
        (cls.ddeb,) = glob.glob(os.path.join(out, "orbit-dbgsym_*.ddeb"))
        cls.root = os.path.join(cls.tmp, "root")
        cls.debug_root = os.path.join(cls.tmp, "debug-root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        subprocess.run(["dpkg-deb", "-x", cls.ddeb, cls.debug_root], check=True)
        cls.version = run("dpkg-deb", "-f", cls.deb, "Version").stdout.strip()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_lintian_finds_no_error_or_warning(self):
        r = run("lintian", "--display-info", "--pedantic", self.deb, self.ddeb)
        tags = [line for line in r.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        self.assertEqual([t for t in tags if t[0] in "EW"], [], r.stdout)
        infos = {line.split()[2] for line in tags if line.startswith("I: ")}
        self.assertLessEqual(infos, EXPECTED_INFO_TAGS, r.stdout)
        self.assertIn(r.returncode, (0, 1), r.stderr)

    def test_programs_are_hardened_as_debian_builds_them(self):
        programs = [os.path.join(BUILD, "orbit"), os.path.join(BUILD, "orbit-level"),
                    self.path("usr/lib/orbit/orbit"), self.path("usr/lib/orbit/orbit-level")]
        for program in programs:
            with self.subTest(program):
                # PIE, stack protector, fortified functions, RELRO and BIND_NOW; control-flow
                # protection is not among Debian's default flags.
                r = run("hardening-check", "--nocfprotection", program)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_packaged_programs_are_stripped_and_their_debug_information_is_in_dbgsym(self):
        for name in ("orbit", "orbit-level"):
            with self.subTest(name):
                program = self.path("usr/lib/orbit/" + name)
                found = sections(program)
                self.assertFalse({".symtab", ".debug_info", ".comment"} & found, found)
                self.assertIn(".gnu_debuglink", found)
                bid = build_id(program)
                debug = os.path.join(self.debug_root, "usr/lib/debug/.build-id",
                                     bid[:2], bid[2:] + ".debug")
                self.assertTrue(os.path.isfile(debug), debug)
                self.assertEqual(build_id(debug), bid)
                self.assertIn(".debug_info", sections(debug))
                # The source names in it are relative: no build folder leaks into the package.
                info = run("readelf", "--debug-dump=info", debug).stdout
                self.assertIn("./game/", info)
                self.assertNotIn(BUILD, info)
                self.assertNotIn(SOURCE, info)

    def test_games_section_layout(self):
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Section").stdout.strip(), "games")
        self.assertFalse(os.path.exists(self.path("usr/bin")))
        for name in ("orbit", "orbit-level"):
            self.assertEqual(os.readlink(self.path("usr/games/" + name)),
                             "../lib/orbit/" + name)

    def test_manual_pages_render_cleanly_and_cover_the_commands(self):
        pages = {"orbit": "usr/share/man/man6/orbit.6.gz",
                 "orbit-level": "usr/share/man/man1/orbit-level.1.gz"}
        rendered = {}
        for name, page in pages.items():
            with self.subTest(page):
                path = self.path(page)
                r = run("mandoc", "-T", "lint", "-W", "all", path)
                self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
                with gzip.open(path, "rt") as f:
                    r = run("groff", "-ww", "-man", "-t", "-z", input=f.read())
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                r = run("man", "-l", path, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                rendered[name] = r.stdout
                self.assertIn("EXIT STATUS", r.stdout)
                self.assertIn(f"orbit {self.version}", r.stdout)
        self.assertIn("LEVEL FILES", rendered["orbit"])
        self.assertIn("EXAMPLES", rendered["orbit-level"])
        usage = run(self.path("usr/lib/orbit/orbit-level"), "--help").stdout
        words = set(re.findall(r"^  ([a-z]+) ", usage, re.M)) | set(re.findall(r"--[a-z-]+",
                                                                              usage))
        self.assertGreaterEqual(len(words), 9, usage)
        for word in sorted(words):
            self.assertIn(word, rendered["orbit-level"])

    def test_appstream_metadata(self):
        (metainfo,) = glob.glob(self.path("usr/share/metainfo/*.metainfo.xml"))
        r = run("appstreamcli", "validate", "--no-net", metainfo)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        component = ET.parse(metainfo).getroot()
        self.assertEqual(os.path.basename(metainfo), component.findtext("id") + ".metainfo.xml")
        launchable = component.findtext("launchable")
        self.assertTrue(os.path.isfile(self.path("usr/share/applications/" + launchable)))
        self.assertTrue(component.findtext("screenshots/screenshot/image").endswith(".png"))
        self.assertIsNotNone(component.find("content_rating"))
        self.assertEqual(component.find("releases/release").get("version"), self.version)

    def test_copyright_file_carries_the_licence(self):
        with open(self.path("usr/share/doc/orbit/copyright")) as f:
            copyright = f.read()
        # The same machine-readable format as dpkg's own copyright file states.
        with open("/usr/share/doc/dpkg/copyright") as f:
            format_line = next(line for line in f if line.startswith("Format: "))
        self.assertTrue(format_line.startswith("Format: http"))
        self.assertTrue(copyright.startswith(format_line))
        self.assertIn("\nCopyright: 2026 orbit developers\nLicense: Expat\n", copyright)
        body = copyright.split("\nLicense: Expat\n")[-1]
        lines = [line[1:] for line in body.rstrip("\n").split("\n")]
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read().rstrip("\n").split("\n")
        self.assertEqual(["" if line == "." else line for line in lines], licence)

    def test_one_version_everywhere(self):
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            project = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", f.read(), re.M).group(1)
        self.assertEqual(self.version, project)
        for tool in (os.path.join(BUILD, "orbit-level"), self.path("usr/lib/orbit/orbit-level")):
            r = run(tool, "--version")
            self.assertEqual((r.returncode, r.stdout), (0, f"orbit-level {project}\n"))
        changelog = os.path.join(self.tmp, "changelog")
        with gzip.open(self.path("usr/share/doc/orbit/changelog.gz"), "rb") as f, \
                open(changelog, "wb") as out:
            out.write(f.read())
        r = run("dpkg-parsechangelog", "-l", changelog, "-S", "Version")
        self.assertEqual((r.returncode, r.stdout.strip()), (0, project), r.stderr)
        with open(os.path.join(SOURCE, "CHANGELOG.md")) as f:
            newest = re.search(r"^## (\S+) ", f.read(), re.M).group(1)
        self.assertEqual(newest, project)


class PackageDocs(unittest.TestCase):
    """dist/package_docs.cmake on small CHANGELOG.md files: the Debian changelog and the
    AppStream releases it makes, and the mistakes it refuses."""

    LICENSE = "MIT License\n\nCopyright (c) 2024 someone\n\nShort text.\n"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="orbit-docs-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.src = os.path.join(self.dir, "src")
        shutil.copytree(os.path.join(SOURCE, "dist"), os.path.join(self.src, "dist"))
        with open(os.path.join(self.src, "LICENSE"), "w") as f:
            f.write(self.LICENSE)
        self.out = os.path.join(self.dir, "out")

    def make(self, changelog, version="2.0.0"):
        with open(os.path.join(self.src, "CHANGELOG.md"), "w") as f:
            f.write(changelog)
        return run("cmake", f"-DSOURCE_DIR={self.src}", f"-DOUT_DIR={self.out}",
                   f"-DVERSION={version}", "-DMAINTAINER_NAME=Some One",
                   "-DMAINTAINER_EMAIL=one@example.invalid", "-DAPPSTREAM_ID=invalid.example.x",
                   "-DHOMEPAGE=https://x.example.invalid/",
                   "-DSCREENSHOT_URL=https://x.example.invalid/s.png",
                   "-P", os.path.join(SOURCE, "dist/package_docs.cmake"))

    def test_two_versions_with_awkward_characters(self):
        r = self.make("# Changelog\n\nWords for people.\n\n"
                      "## 2.0.0 (2024-02-29)\n\n"
                      "- Semicolons; [brackets] and `code` stay,\n"
                      "  across a second line & <angles>.\n"
                      "- Second item.\n\n"
                      "## 1.0.0 (2023-01-01)\n\n- First.\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        with gzip.open(os.path.join(self.out, "changelog.gz"), "rt") as f:
            self.assertEqual(f.read(),
                             "x (2.0.0) unstable; urgency=medium\n\n"
                             "  * Semicolons; [brackets] and code stay,\n"
                             "    across a second line & <angles>.\n"
                             "  * Second item.\n\n"
                             " -- Some One <one@example.invalid>  Thu, 29 Feb 2024 00:00:00 +0000\n"
                             "\n"
                             "x (1.0.0) unstable; urgency=medium\n\n"
                             "  * First.\n\n"
                             " -- Some One <one@example.invalid>  Sun, 01 Jan 2023 00:00:00 +0000\n"
                             .replace("x (", "orbit ("))
        r = run("dpkg-parsechangelog", "-l", os.path.join(self.out, "changelog"), "--all",
                "--format", "rfc822")
        self.assertEqual((r.returncode, re.findall(r"^Version: (.*)$", r.stdout, re.M), r.stderr),
                         (0, ["2.0.0", "1.0.0"], ""))
        releases = ET.parse(os.path.join(self.out, "invalid.example.x.metainfo.xml")).getroot()
        found = [(rel.get("version"), rel.get("date"), [li.text for li in rel.iter("li")])
                 for rel in releases.iter("release")]
        self.assertEqual(found, [
            ("2.0.0", "2024-02-29", ["Semicolons; [brackets] and code stay, across a second "
                                     "line & <angles>.", "Second item."]),
            ("1.0.0", "2023-01-01", ["First."])])
        with open(os.path.join(self.out, "copyright")) as f:
            copyright = f.read()
        self.assertIn("Copyright: 2024 someone\n", copyright)
        self.assertTrue(copyright.endswith(
            "License: Expat\n MIT License\n .\n Copyright (c) 2024 someone\n .\n"
            " Short text.\n"), copyright)
        with gzip.open(os.path.join(self.out, "man/orbit.6.gz"), "rt") as f:
            self.assertIn('.TH ORBIT 6 "2024-02-29" "orbit 2.0.0"', f.read())

    def test_mistakes_stop_the_build(self):
        cases = [
            ("## 1.0.0 (2023-01-01)\n\n- First.\n", "2.0.0",
             "newest entry is \"1.0.0\", but the version is 2.0.0"),
            ("## 2.0.0\n\n- First.\n", "2.0.0", "CHANGELOG.md:1: a version heading"),
            ("## 2.0.0 (2023-01-01)\n\nA paragraph.\n", "2.0.0", "CHANGELOG.md:3: inside"),
            ("## 2.0.0 (2023-01-01)\n\n- " + "long " * 16 + "\n", "2.0.0", "too long"),
        ]
        for changelog, version, message in cases:
            with self.subTest(message):
                r = self.make(changelog, version)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, " ".join(r.stderr.split()))


if __name__ == "__main__":
    unittest.main()
