"""Checks shared by the package tests: gzip members as Debian wants them, the manual
pages as groff and man show them and where man finds them, and the tools they need."""

import gzip
import os
import shutil
import subprocess
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import support  # noqa: E402  (found through the path set above)


def need_tool(name, package):
    """The path of a program the test needs; a missing one fails the test, never skips it."""
    path = shutil.which(name)
    if path is None:
        raise AssertionError(f"{name} not found: install the Debian package {package}")
    return path


class PackageTest(support.ProgramTest):
    def gunzip_reproducible(self, data, what):
        """The content of a gzip file compressed as "gzip -9n" does: no file name and
        no time stamp in the header, so that equal sources give equal packages."""
        self.assertEqual(data[:3], b"\x1f\x8b\x08", f"gzip magic and method of {what}")
        flags = data[3]
        self.assertEqual(flags & 0x08, 0, f"file-name flag in the gzip header of {what}")
        self.assertEqual(data[4:8], b"\0\0\0\0", f"time stamp in the gzip header of {what}")
        self.assertEqual(data[8], 2, f"compression-level byte (2: best) in the gzip header of {what}")
        return gzip.decompress(data)


def groff_warnings(page):
    """What "groff -man -ww -z" says about the page: nothing for a clean page."""
    groff = need_tool("groff", "groff-base")
    completed = subprocess.run([groff, "-man", "-ww", "-z", page], capture_output=True, timeout=60)
    return completed.returncode, completed.stderr.decode("utf-8", "replace")


def man_shows(page_file):
    """The page as "man -l" shows it in a UTF-8 locale, with its warnings."""
    man = need_tool("man", "man-db")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    completed = subprocess.run([man, "--warnings", "-l", page_file],
                               capture_output=True, env=env, timeout=60)
    return (completed.returncode, completed.stdout.decode("utf-8", "replace"),
            completed.stderr.decode("utf-8", "replace"))


def man_finds(man_root, language):
    """The page zeichenwert that man finds under man_root for "man -L LANGUAGE", as it
    shows it in a UTF-8 locale, every run of white space made one blank."""
    man = need_tool("man", "man-db")
    env = dict(os.environ, MANPATH=man_root, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    completed = subprocess.run([man, "-L", language, "zeichenwert"], capture_output=True, env=env,
                               check=True, timeout=60)
    return " ".join(completed.stdout.decode("utf-8", "replace").split())
