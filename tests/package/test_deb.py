"""The .deb as a user gets it: its control fields, exactly the files it installs,
the installed program and manual pages working from a temporary root, and lintian
finding no error or warning.
Arguments: [--architecture=ARCH] [EMULATOR...] DEB: the .deb file; for a package of
another architecture than this machine's, that architecture and the emulator (such
as qemu-aarch64-static) that runs its program here."""

import os
import re
import subprocess
import sys

import package_checks
from package_checks import SOURCE_DIR, support

DEB = os.path.abspath(sys.argv[-1])
OPTIONS = sys.argv[1:-1]
ARCHITECTURE = None  # this machine's
if OPTIONS[:1] and OPTIONS[0].startswith("--architecture="):
    ARCHITECTURE = OPTIONS.pop(0).split("=", 1)[1]
EMULATOR = OPTIONS

# Every file the package installs; a test program or a stray build file among them
# is a fault.
FILES = {
    "usr/bin/zeichenwert",
    "usr/share/man/man1/zeichenwert.1.gz",
    "usr/share/man/de/man1/zeichenwert.1.gz",
    "usr/share/doc/zeichenwert/README",
    "usr/share/doc/zeichenwert/LICENSE",
    "usr/share/doc/zeichenwert/copyright",
    "usr/share/doc/zeichenwert/changelog.gz",
    "usr/share/lintian/overrides/zeichenwert",
}


def dpkg_deb(*args):
    tool = package_checks.need_tool("dpkg-deb", "dpkg")
    return subprocess.run([tool, *args], capture_output=True, check=True, timeout=60).stdout.decode()


def unpacked(root):
    """The package's files put into root as dpkg would install them."""
    dpkg_deb("-x", DEB, root)
    return root


def read(root, path):
    with open(os.path.join(root, path), "rb") as f:
        return f.read()


def package_version():
    """The version in the package's control file, which the build takes from project():
    the program's banner, the manual page, README and changelog must name the same."""
    return dpkg_deb("--field", DEB, "Version").strip()


# The package of each shared library a C++ program on Debian may load.
LIBRARY_PACKAGES = {
    "libc.so.6": "libc6",
    "libm.so.6": "libc6",
    "ld-linux-x86-64.so.2": "libc6",
    "ld-linux-aarch64.so.1": "libc6",
    "ld64.so.1": "libc6",
    "ld-linux-armhf.so.3": "libc6",
    "ld-linux.so.2": "libc6",
    "ld64.so.2": "libc6",
    "ld-linux-riscv64-lp64d.so.1": "libc6",
    "libstdc++.so.6": "libstdc++6",
    "libgcc_s.so.1": "libgcc-s1",
}


def program_elf(*options):
    """What readelf with options shows of the installed program."""
    readelf = package_checks.need_tool("readelf", "binutils")
    with support.temp_dir() as root:
        program = os.path.join(unpacked(root), "usr/bin/zeichenwert")
        return subprocess.run([readelf, "-W", *options, program], capture_output=True, check=True,
                              timeout=60).stdout.decode()


def needed_libraries():
    """The shared libraries the installed program names as needed."""
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", program_elf("-d"))


class DebTest(package_checks.PackageTest):
    def test_control_fields(self):
        info = dpkg_deb("--info", DEB)
        fields = {}
        for line in info.splitlines():
            if line.startswith(" ") and not line.startswith("  ") and ": " in line:
                key, value = line[1:].split(": ", 1)
                fields[key] = value
        architecture = ARCHITECTURE or subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                                      check=True, text=True).stdout.strip()
        expected = {
            "Package": "zeichenwert",
            "Architecture": architecture,
            "Maintainer": "zeichenwert-Projekt <zeichenwert@example.org>",
            "Section": "utils",
            "Priority": "optional",
        }
        self.assertEqual({key: fields.get(key) for key in expected}, expected, "control fields")
        # Depends names the package of every shared library the program loads, and no
        # other runtime: the release build links the C++ runtime and libgcc in.
        depends = {entry.split(" ")[0] for entry in fields.get("Depends", "").split(", ")}
        needed = {LIBRARY_PACKAGES.get(library, library) for library in needed_libraries()}
        self.assertEqual(sorted(depends & set(LIBRARY_PACKAGES.values())), sorted(needed),
                         f"runtime packages in Depends ({fields.get('Depends')!r})")
        if not fields.get("Description"):
            self.fail("no description")

    def test_installs_exactly_its_files(self):
        listing = dpkg_deb("--contents", DEB)
        files = set()
        for line in listing.splitlines():
            mode, path = line.split()[0], line.split()[-1]
            if not mode.startswith("d"):
                files.add(path.removeprefix("./"))
        self.assertEqual(sorted(files), sorted(FILES), "files in the package")

    def test_installed_program_runs(self):
        with support.temp_dir() as root:
            program = os.path.join(unpacked(root), "usr/bin/zeichenwert")
            result = subprocess.run([*EMULATOR, program, "/?"], capture_output=True, stdin=subprocess.DEVNULL,
                                    timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""), "exit code and standard error of /?")
        banner = support.banner("zeichenwert", package_version())
        self.assertEqual(result.stdout[:len(banner)], banner, "banner")
        if b"\r\nSyntax: zeichenwert [Indatei] [Position] [/?|/H]\r\n" not in result.stdout:
            self.fail(f"no help text: {result.stdout!r}")

    def test_program_is_hardened(self):
        """Linked as Debian links its packages' programs (-z relro -z now): relocations
        read-only after start, and in a PIE all bound at start. The compiler's
        hardening leaves no such mark in a stripped static program."""
        headers = program_elf("-h", "-l", "-d")
        if "GNU_RELRO" not in headers:
            self.fail("no read-only relocation segment (GNU_RELRO)")
        if re.search(r"Type:\s+DYN ", headers) and not re.search(r"\(FLAGS\)\s+.*\bBIND_NOW\b", headers):
            self.fail("a PIE whose symbols are not bound at start (no BIND_NOW)")

    def test_manual_pages_and_documents(self):
        with support.temp_dir() as root:
            unpacked(root)
            # The English page where man looks in every locale, the German one where it
            # looks in a German locale.
            pages = (
                ("man1", "packaging/man/zeichenwert.1.in", "C", "NAME zeichenwert - tell the character code"),
                ("de/man1", "packaging/man/de/zeichenwert.1.in", "de",
                 "BEZEICHNUNG zeichenwert - ermittelt den ASCII-Wert"),
            )
            for section, source, language, name_line in pages:
                with self.subTest(section=section):
                    installed = os.path.join(root, "usr/share/man", section, "zeichenwert.1.gz")
                    with open(installed, "rb") as f:
                        page = self.gunzip_reproducible(f.read(), f"the manual page in {section}")
                    self.assertEqual(page, read(SOURCE_DIR, source).replace(
                        b"@PROJECT_VERSION@", package_version().encode()), "the installed manual page")
                    status, shown, warnings = package_checks.man_shows(installed)
                    self.assertEqual((status, warnings), (0, ""), "man --warnings -l status and warnings")
                    found = package_checks.man_finds(os.path.join(root, "usr/share/man"), language)
                    if name_line not in found:
                        self.fail(f"man -L {language} shows another page: {found[:300]!r}")

            changelog = self.gunzip_reproducible(
                read(root, "usr/share/doc/zeichenwert/changelog.gz"), "the changelog").decode()
            self.assertEqual(changelog.split("\n")[0].split(" ")[:2],
                             ["zeichenwert", f"({package_version()})"], "the changelog's newest entry")
            self.assertEqual(read(root, "usr/share/doc/zeichenwert/LICENSE"), read(SOURCE_DIR, "LICENSE"),
                             "the installed LICENSE")
            copyright_text = read(root, "usr/share/doc/zeichenwert/copyright").decode()
        if not copyright_text.startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
            self.fail("copyright is not in the machine-readable format")
        licence = read(SOURCE_DIR, "LICENSE").decode()
        self.assertEqual(" ".join(copyright_text.split("License: Expat\n")[-1].replace("\n .\n", "\n").split()),
                         " ".join(licence[licence.index("Permission"):].split()),
                         "the licence text in copyright")
        if "\nCopyright: 2026 zeichenwert-Projekt\n" not in copyright_text:
            self.fail(f"copyright names no copyright holder: {copyright_text!r}")

    def test_readme_is_for_users(self):
        """The README tells how to call the installed program and how to choose the
        character set, with the program's own syntax; it names nothing of a build."""
        with support.temp_dir() as root:
            program = os.path.join(unpacked(root), "usr/bin/zeichenwert")
            readme = read(root, "usr/share/doc/zeichenwert/README").decode("utf-8")
            help_text = subprocess.run([*EMULATOR, program, "--help"], capture_output=True,
                                       stdin=subprocess.DEVNULL, timeout=60).stdout.decode("utf-8")
        syntax = next(line for line in help_text.split("\r\n") if line.startswith("Syntax: "))
        for text in (f"Version {package_version()}", syntax.removeprefix("Syntax: "), "zeichenwert --help",
                     "zeichenwert --version", "LC_ALL=C zeichenwert", "man zeichenwert"):
            with self.subTest(text=text):
                self.assertIn(text, readme)
        for text in ("cmake", "scripts/", "examples/", "preset", "@"):
            with self.subTest(absent=text):
                self.assertNotIn(text, readme.replace("zeichenwert@example.org", ""))

    def test_lintian_finds_no_error_or_warning(self):
        lintian = package_checks.need_tool("lintian", "lintian")
        completed = subprocess.run([lintian, "--display-info", "--fail-on", "error,warning", DEB],
                                   capture_output=True, text=True, timeout=600)
        print(completed.stdout, end="")
        self.assertEqual(completed.returncode, 0, f"lintian's exit status (standard error: {completed.stderr!r})")


if __name__ == "__main__":
    support.main()
