# SPDX-License-Identifier: MIT
"""An install into a temporary DESTDIR, used as a user would: from another
directory with PATH set to the installed bin/, every program answers
--version or --help, every manual page renders without warnings, and the
installed shell converts a file with F5 in tmux through the installed
converter beside it."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import fixtures  # noqa: E402
from install_util import BUILD, SOURCE, converters, man_warnings, manual_pages, tools  # noqa: E402

PREFIX = "/opt/bivert-test"
PROGRAMS = ["bivert", "bivert-full"]  # the demonstration and the full edition


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="bivert-destdir-")
        env = dict(os.environ, DESTDIR=cls.destdir)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        cls.root = cls.destdir + PREFIX
        cls.bin = os.path.join(cls.root, "bin")
        cls.away = tempfile.mkdtemp(prefix="bivert-away-")
        cls.env = dict(os.environ, PATH=cls.bin + ":/usr/bin:/bin", LC_ALL="C.UTF-8")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir, ignore_errors=True)
        shutil.rmtree(cls.away, ignore_errors=True)

    def run_here(self, *argv):
        return subprocess.run(list(argv), cwd=self.away, env=self.env, capture_output=True,
                              text=True, timeout=30)

    def test_files_in_place(self):
        expected = ["bin/bivert", "bin/bivert-full", "share/doc/bivert/README.md",
                    "share/doc/bivert/copyright",
                    "share/doc/bivert/bvdemo.doc", "share/doc/bivert/README.converters.md",
                    "share/doc/bivert/demo/bivt.ini", "share/doc/bivert/demo/bvdemo.doc",
                    "share/doc/bivert/credits/appleworks.md"]
        expected += ["bin/" + name for name in converters()]
        expected += ["share/man/man1/%s.1.gz" % name for name in manual_pages() + ["bivert-full"]]
        for rel in expected:
            self.assertTrue(os.path.isfile(os.path.join(self.root, rel)), rel)
        expected += ["bin/" + name for name in tools()]
        for name in PROGRAMS + tools() + converters():
            self.assertTrue(os.access(os.path.join(self.bin, name), os.X_OK), name)
        # and every installed program has its manual page (bivert-full shares bivert's)
        self.assertEqual(sorted(os.listdir(self.bin)), sorted(PROGRAMS + tools() + converters()))
        demo = sorted(os.listdir(os.path.join(SOURCE, "demo")))
        self.assertEqual(sorted(os.listdir(os.path.join(self.root, "share/doc/bivert/demo"))), demo)

    def test_every_program_answers(self):
        for name, edition in (("bivert", "demonstration"), ("bivert-full", "full")):
            r = self.run_here(name, "--version")
            self.assertEqual((r.returncode, r.stderr), (0, ""))
            self.assertEqual(r.stdout.splitlines()[0], "%s 1.0 (%s edition)" % (name, edition))
            self.assert_licence(r.stdout)
            r = self.run_here(name, "--help")
            self.assertEqual(r.returncode, 0)
            self.assertTrue(r.stdout.startswith("Usage: " + name), r.stdout)
            self.assertIn("This is the %s edition" % edition, r.stdout)
            for option in ("--help", "--version"):
                with open("/dev/full", "w") as full:
                    r = subprocess.run([name, option], cwd=self.away, env=self.env, stdout=full,
                                       stderr=subprocess.PIPE, text=True, timeout=30)
                self.assertEqual(r.returncode, 1, option)
                self.assertEqual(r.stderr, "%s: write error on standard output: No space left on "
                                 "device\n" % name)
            for bad in (["--frobnicate"], ["somefile"], ["--help", "--version"]):
                r = self.run_here(name, *bad)
                self.assertEqual(r.returncode, 2, bad)
                self.assertEqual(r.stdout, "")
                self.assertEqual(len(r.stderr.splitlines()), 1, r.stderr)
        for name in converters():
            r = self.run_here(name, "--help")
            self.assertEqual(r.returncode, 0, name)
            self.assertTrue(r.stdout.startswith("Usage: %s" % name), r.stdout)
            r = self.run_here(name, "--version")
            self.assertEqual(r.stdout.splitlines()[0], "%s (Bivert) 1.0" % name)
            self.assert_licence(r.stdout)

    def test_bvdisk_answers_and_finds_the_installed_converters(self):
        r = self.run_here("bvdisk", "--version")
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertEqual(r.stdout.splitlines()[0], "bvdisk (Bivert) 1.0")
        self.assert_licence(r.stdout)
        r = self.run_here("bvdisk", "--help")
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith("Usage: bvdisk"), r.stdout)
        # an export from another directory runs the converters installed beside it
        archive = os.path.join(SOURCE, "tests", "data", "archives", "aw-lzw2.shk")
        out = os.path.join(self.away, "exported")
        r = subprocess.run([os.path.join(self.bin, "bvdisk"), "export", archive, "-o", out],
                           cwd=self.away, env=dict(self.env, PATH="/usr/bin:/bin"),
                           capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        for rel in ("DOCS/AW30TEST.txt", "DOCS/PRESIDNT.dbf", "MATHQUIZ.wk1"):
            self.assertTrue(os.path.isfile(os.path.join(out, "aw-lzw2.shk", rel)), rel)

    def assert_licence(self, version):
        self.assertRegex(version, r"\nCopyright \(C\) 20\d\d the Bivert developers\.\n")
        self.assertIn("Licence MIT", version)
        self.assertIn("NO WARRANTY", version)

    def test_tests_that_expect_no_converter_pass_with_the_install_first_on_path(self):
        # What the install puts on PATH must not be found by tests that
        # take every converter away.
        env = dict(os.environ, PATH=self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        r = subprocess.run([os.path.join(BUILD, "shell_convert_tests"),
                            "--gtest_filter=ConvertTest.AMissingConverterGivesCantConvert"],
                           env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("[  PASSED  ] 1 test", r.stdout)
        life = os.path.join(SOURCE, "tests", "e2e", "test_converter_life.py")
        r = subprocess.run([sys.executable, life,
                            "ConverterLife.test_a_program_in_the_start_directory_is_never_run"],
                           env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_manual_pages_render_cleanly(self):
        for name in manual_pages():
            page = os.path.join(self.root, "share/man/man1/%s.1.gz" % name)
            self.assertEqual(man_warnings(page), "", name)

    def test_installed_shell_converts_with_f5(self):
        tree = fixtures.Tree()
        self.addCleanup(tree.remove)
        with open(os.path.join(SOURCE, "tests", "data", "appleworks", "aw30test.awp"), "rb") as f:
            tree.file("home/letter.awp", f.read())
        # both panels in C:\HOME; awp -> txt (the demonstration edition's pair)
        tree.file("home/bivt.ini", b"".join(b"%s\r\n" % v for v in (
            b"2", b"2", b"C:\\HOME", b"C:\\HOME", b"0", b"3", b"2", b"2", b"0", b"0", b"2", b"1",
            b"2")))
        tree.restamp_dirs()
        t = fixtures.TmuxTerm(env={"BIVERT_DRIVES": "C=" + tree.root, "TZ": "UTC",
                                   "PATH": self.bin + ":/usr/bin:/bin"},
                              cwd=tree.path("home"))
        t.start()
        self.addCleanup(t.kill)
        # by name through PATH, as a user starts it
        t.run("bivert")
        t.wait_for(fixtures.GREETING_TITLE)
        t.send_keys("Escape")
        t.wait_gone(fixtures.GREETING_TITLE)
        t.wait_for("letter   awp", row=5, col=2)
        t.send_keys("Tab")
        t.send_keys("Down")
        t.wait_until(lambda: fixtures.text_at(t, 2, 22, 12) == "letter   awp",
                     what="letter.awp current")
        t.send_keys("F5")
        t.wait_for('Convert "letter.awp" to')
        t.send_keys("Enter")
        t.wait_for("letter   txt", row=5, col=42)
        with open(tree.path("home", "letter.txt"), "rb") as f:
            text = f.read()
        self.assertIn(b"\r\n", text)
        self.assertTrue(all(b < 0x80 for b in text))
        fixtures.quit_bivert(t)


if __name__ == "__main__":
    fixtures.main()
