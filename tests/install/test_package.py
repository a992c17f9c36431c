# SPDX-License-Identifier: MIT
"""The Debian package made by cpack: its name, version, computed
dependencies and the files an install gives, and no lintian error where
lintian is installed."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_util import BUILD, converters, manual_pages, tools  # noqa: E402


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="bivert-deb-")
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.out], cwd=BUILD, check=True,
                       stdout=subprocess.DEVNULL)
        debs = [f for f in os.listdir(cls.out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.out, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_metadata(self):
        self.assertEqual(self.field("Package"), "bivert")
        self.assertEqual(self.field("Version"), "1.0")
        self.assertEqual(self.field("Architecture"),
                         subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                        text=True).stdout.strip())
        depends = self.field("Depends")
        self.assertIn("libc6", depends)
        self.assertRegex(depends, r"libtinfo|libncurses")

    def test_contents(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                                 check=True).stdout
        # "path" or, for a link, "path -> target"
        paths = {line.split()[5].lstrip(".") for line in listing.splitlines()}
        for name in ["bivert", "bivert-full"] + tools() + converters():
            self.assertIn("/usr/bin/" + name, paths)
        for name in manual_pages() + ["bivert-full"]:
            self.assertIn("/usr/share/man/man1/%s.1.gz" % name, paths)
        for rel in ("README.md", "copyright", "bvdemo.doc", "demo/bivt.ini", "demo/bvdemo.doc",
                    "credits/appleworks.md"):
            self.assertIn("/usr/share/doc/bivert/" + rel, paths)
        self.assertFalse([p for p in paths if "/usr/local" in p])

    def test_both_editions_and_the_licence(self):
        root = os.path.join(self.out, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        with open(os.path.join(root, "usr/share/doc/bivert/copyright")) as f:
            copyright = f.read()
        self.assertIn("License: MIT\n", copyright)
        self.assertIn("Permission is hereby granted", copyright)
        for name in ["bivert", "bivert-full"] + tools() + converters():
            r = subprocess.run([os.path.join(root, "usr/bin", name), "--version"],
                               capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 0, name)
            self.assertIn("Licence MIT", r.stdout, name)
        editions = {name: subprocess.run([os.path.join(root, "usr/bin", name), "--version"],
                                         capture_output=True, text=True).stdout.splitlines()[0]
                    for name in ("bivert", "bivert-full")}
        self.assertEqual(editions, {"bivert": "bivert 1.0 (demonstration edition)",
                                    "bivert-full": "bivert-full 1.0 (full edition)"})
        description = self.field("Description")
        self.assertIn("bivert-full", description)
        self.assertIn("demonstration edition", description)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_reports_no_error(self):
        r = subprocess.run(["lintian", "--no-tag-display-limit", self.deb], capture_output=True,
                           text=True)
        errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], r.stdout)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_the_help_pages_own_spelling_is_answered(self):
        # Its texts are the shell's own: the package says so to lintian.
        r = subprocess.run(["lintian", "--display-info", "--tag-display-limit", "0", self.deb],
                           capture_output=True, text=True)
        self.assertNotIn("spelling-error-in-binary", r.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
