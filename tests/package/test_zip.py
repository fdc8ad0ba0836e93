"""The Windows .zip as a user gets it: exactly zeichenwert.exe, LICENSE and
LIESMICH.txt in one folder, the program running from it under Wine, and the two
texts in Windows-1252 with CR LF line ends, LIESMICH.txt quoting the help.
Arguments: the emulator command (cmake/wine-run.sh ...), then the .zip file."""

import os
import subprocess
import sys
import zipfile

import package_checks
from package_checks import SOURCE_DIR, support

ZIP = os.path.abspath(sys.argv[-1])
EMULATOR = sys.argv[1:-1]
FOLDER = os.path.basename(ZIP).removesuffix(".zip")
# The version in the zip's name, zeichenwert-VERSION-win64, which the build takes from
# project(): the program's banner must name the same.
VERSION = FOLDER.removeprefix("zeichenwert-").removesuffix("-win64")


def member(name):
    with zipfile.ZipFile(ZIP) as archive:
        return archive.read(f"{FOLDER}/{name}")


def expect_windows_text(data, what):
    """CR LF after every line, no other line end, no UTF-8 byte-order mark."""
    if data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError(f"{what} begins with a UTF-8 byte-order mark")
    if not data.endswith(b"\r\n"):
        raise AssertionError(f"{what} does not end with CR LF")
    lines = data.split(b"\r\n")
    for number, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            raise AssertionError(f"{what}, line {number}: a lone CR or LF: {line!r}")


class ZipTest(package_checks.PackageTest):
    def help_lines(self):
        """The help text of the packed program, run under Wine from an unpacked copy."""
        with support.temp_dir() as root:
            with zipfile.ZipFile(ZIP) as archive:
                archive.extractall(root)
            program = os.path.join(root, FOLDER, "zeichenwert.exe")
            result = subprocess.run(EMULATOR + [program, "/?"], capture_output=True,
                                    stdin=subprocess.DEVNULL, timeout=120)
        self.assertEqual((result.returncode, result.stderr), (0, b""), "exit code and standard error of /?")
        banner = support.banner("zeichenwert.exe", VERSION)
        self.assertEqual(result.stdout[:len(banner)], banner, "banner")
        return result.stdout[len(banner):].decode("cp1252").split("\r\n")

    def test_holds_exactly_its_files(self):
        with zipfile.ZipFile(ZIP) as archive:
            names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
        self.assertEqual(names, sorted(f"{FOLDER}/{name}" for name in ("zeichenwert.exe", "LICENSE", "LIESMICH.txt")),
                         "files in the zip")
        if not FOLDER.endswith("-win64"):
            self.fail(f"the zip's name does not say win64: {FOLDER}")

    def test_program_shows_its_help_under_wine(self):
        lines = self.help_lines()
        if "Syntax: zeichenwert.exe [Indatei] [Position] [/?|/H]" not in lines:
            self.fail(f"no syntax line in the help: {lines!r}")

    def test_liesmich_is_windows_1252_and_quotes_the_help(self):
        data = member("LIESMICH.txt")
        expect_windows_text(data, "LIESMICH.txt")
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            pass
        else:
            self.fail("LIESMICH.txt is UTF-8, not Windows-1252")
        text = data.decode("cp1252")
        # Letters and quotes outside ASCII came through the conversion as themselves.
        for word in ("für", "gezählt", "„ASCII-Wert“"):
            if word not in text:
                self.fail(f"LIESMICH.txt lacks {word!r}")
        # The help's entries, from "Indatei" to "/? oder /H", stand there line by line.
        lines = self.help_lines()
        first = next(i for i, line in enumerate(lines) if line.startswith("Indatei "))
        last = next(i for i, line in enumerate(lines) if line.startswith("/? oder /H "))
        entries = [line.strip() for line in lines[first:last + 1]]
        liesmich = [line.strip() for line in text.split("\r\n")]
        if not any(liesmich[i:i + len(entries)] == entries for i in range(len(liesmich))):
            self.fail(f"LIESMICH.txt does not quote the help's entries: {entries!r}")

    def test_licence_is_the_projects_with_cr_lf(self):
        data = member("LICENSE")
        expect_windows_text(data, "LICENSE")
        with open(os.path.join(SOURCE_DIR, "LICENSE"), "rb") as f:
            self.assertEqual(data.replace(b"\r\n", b"\n"), f.read(), "LICENSE")


if __name__ == "__main__":
    support.main()
