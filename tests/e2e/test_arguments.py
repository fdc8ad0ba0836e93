"""Command lines that end before a character is reported: help, unknown switch,
missing input file; and what a whole argument means on each target (paths and
names as given on POSIX, --help and --version). Redirected output, byte for byte,
exit code 0; names as a user types them on a terminal."""

import os
import unittest

import support
from support import PROGRAM_NAME, banner, run, temp_dir
from terminal_support import Terminal


def help_text():
    name = PROGRAM_NAME
    return (
        "Dieses Programm ermittelt den ASCII-Wert eines eingegebenen Zeichens oder aus\r\n"
        "einer Datei.\r\n"
        "\r\n"
        f"Syntax: {name} [Indatei] [Position] [/?|/H]\r\n"
        "\r\n"
        "Indatei     =  Zu ladende Datei. Wird keine angegeben, kann ein Zeichen\r\n"
        "               eingegeben werden.\r\n"
        "Position    =  Zeichenposition in der Indatei (Standardwert: 1).\r\n"
        "/? oder /H  =  Zeigt diese Hilfe.\r\n"
        "\r\n"
        f"Beispiel1: {name} Datei.txt 3\r\n"
        f"Beispiel2: {name}\r\n"
        "\r\n"
    ).encode("cp1252")


def unknown(switch):
    return help_text() + f'Der Parameter "{switch}" existiert nicht!\r\n'.encode("cp1252")


def missing(name):
    return f'Die Indatei "{name}" existiert nicht!\r\n'.encode("cp1252")


class ArgumentsCase(support.ProgramTest):
    def check(self, args, expected_after_banner, cwd=None):
        r = run(*args, cwd=cwd)
        self.assertEqual(r.stdout, banner() + expected_after_banner, f"stdout of {args}")
        self.assertEqual(r.code, 0, f"exit code of {args}")
        self.assertEqual(r.stderr, b"", f"stderr of {args}")


class CommandLineTest(ArgumentsCase):
    def test_help_switches(self):
        for args in (["/?"], ["/h"], ["/H"], ["/?", "/x"], ["fehlt.txt/h"], ["fehlt.txt", "/?"]):
            with self.subTest(args=args):
                self.check(args, help_text())

    def test_unknown_switches(self):
        for args, shown in ((["/x"], "/X"), (["/help"], "/Help"), (["/x", "/?"], "/X"), (["-5", "/ä"], "/Ä")):
            with self.subTest(args=args):
                self.check(args, unknown(shown))

    def test_missing_input_files(self):
        with temp_dir() as d:
            os.mkdir(os.path.join(d, "Ordner"))
            for name in ("fehlt.txt", "Ordner", "Grüße.txt"):
                with self.subTest(name=name):
                    self.check([name, "5"], missing(name), cwd=d)
            # Ā has no byte in Windows-1252; Windows writes its best fit, A.
            with self.subTest(name="\u0100x.txt"):
                self.check(["\u0100x.txt", "5"], b'Die Indatei "Ax.txt" existiert nicht!\r\n', cwd=d)


def reported(char, position):
    return f'Das Zeichen "{char}" an Position {position} hat den ASCII-Wert {ord(char)}.\r\n'.encode("cp1252")


@unittest.skipIf(support.IS_WINDOWS_BUILD, "on Windows \"/\" introduces switches and \"-\" no option")
class PosixArgumentsTest(ArgumentsCase):
    def test_usual_options(self):
        cases = (
            (["--help"], help_text()),
            (["--version"], b""),
            (["--help", "/x"], help_text()),
            (["/x", "--help"], unknown("/X")),
            (["--version", "/x"], b""),
            (["/?", "--version"], help_text()),
            (["fehlt.txt", "--version"], b""),
            (["-h"], missing("-h")),
            (["--HELP"], missing("--HELP")),
        )
        with temp_dir() as d:
            for args, expected in cases:
                with self.subTest(args=args):
                    self.check(args, expected, cwd=d)

    def test_file_named_like_an_option_is_read(self):
        with temp_dir() as d:
            for name in ("--help", "--version"):
                with open(os.path.join(d, name), "wb") as f:
                    f.write(b"xyz")
                with self.subTest(name=name):
                    self.check([name, "2"], reported("y", 2), cwd=d)

    def test_paths(self):
        with temp_dir() as d:
            os.mkdir(os.path.join(d, "texte"))
            with open(os.path.join(d, "texte", "brief.txt"), "wb") as f:
                f.write(b"abc")
            with open(os.path.join(d, "Datei.txt"), "wb") as f:
                f.write(b"abc")
            os.symlink(os.path.join("texte", "brief.txt"), os.path.join(d, "zum-brief"))
            os.symlink("fehlt.txt", os.path.join(d, "ins-leere"))
            absolute = os.path.join(d, "texte", "brief.txt")
            too_long = "/D" + "d" * 5000
            long_part = "texte/" + "n" * 300 + "/x.txt"
            cases = (
                ("existing file", ["texte/brief.txt", "2"], reported("b", 2)),
                ("existing file by its absolute path", [absolute, "3"], reported("c", 3)),
                ("link to a file", ["zum-brief", "1"], reported("a", 1)),
                ("missing file in an existing folder", ["texte/tippfehler.txt", "3"],
                 missing("texte/tippfehler.txt")),
                ("missing file in an existing folder, absolute", [d + "/fehlt.txt"], missing(d + "/fehlt.txt")),
                ("missing folder", ["fehlt/neu.txt"], unknown("/Neu.txt")),
                ("existing folder", ["texte"], missing("texte")),
                ("existing folder, absolute", [d], missing(d)),
                ("dangling link", ["ins-leere"], missing("ins-leere")),
                ("root alone", ["/"], unknown("/")),
                ("two slashes", ["//"], unknown("/")),
                ("help switch", ["/?"], help_text()),
                ("switch glued to a file", ["Datei.txt/h"], help_text()),
                ("two switches", ["/a/b"], unknown("/A")),
                # Names the system refuses for their length: file arguments as they stand.
                ("a path too long for the system", [too_long], missing(too_long)),
                ("a name too long for its folder", [long_part], missing(long_part)),
                ("slashes only, too many for the system", ["/" * 5000], unknown("/")),
            )
            for what, args, expected in cases:
                with self.subTest(what, args=[a if len(a) < 80 else a[:40] + "..." for a in args]):
                    self.check(args, expected, cwd=d)


@unittest.skipIf(support.IS_WINDOWS_BUILD, "on Windows every argument is trimmed and split at \"|\"")
class WholeNamesTest(support.ProgramTest):
    """Names typed in a shell on a terminal, quoted as they are: an argument that names
    an existing entry exactly as given is read as that file; every other argument is
    trimmed and split at "|" as ever."""

    def on_terminal(self, args, cwd):
        terminal = Terminal(command=support.EMULATOR + [support.PROGRAM] + args, cwd=cwd)
        try:
            code = terminal.finish()
            return terminal.output, code
        finally:
            terminal.close()

    def test_every_name_is_read_as_given(self):
        files = {
            "notes|2024.txt": b"Hallo", "notes": b"XYZ", " lead.txt": b"lead", "lead.txt": b"other",
            "trail.txt ": b"trail", "trail.txt": b"other", "tab.txt\t": b"tab", "nl.txt\n": b"nl",
            "a": b"xyz", " 3 ": b"",
        }
        beep = b"\a"
        cases = (
            (["notes|2024.txt", "3"], reported("l", 3)),
            ([" lead.txt", "1"], reported("l", 1)),
            (["trail.txt ", "5"], reported("l", 5)),
            (["tab.txt\t", "2"], reported("a", 2)),
            (["nl.txt\n", "2"], reported("l", 2)),
            # A position that names an entry keeps its blanks, and is a number all the same.
            (["notes|2024.txt", " 3 "], reported("l", 3)),
            # Names of nothing as a whole: split at "|" and trimmed.
            (["a|3"], reported("z", 3)),
            ([" fehlt.txt "], beep + missing("fehlt.txt")),
            # "/" characters only: switches, although "/" names the root.
            (["/"], beep + unknown("/")),
            (["//"], beep + unknown("/")),
        )
        with temp_dir() as d:
            for name, content in files.items():
                with open(os.path.join(d, name), "wb") as f:
                    f.write(content)
            for args, expected in cases:
                with self.subTest(args=args):
                    output, code = self.on_terminal(args, d)
                    self.assertEqual(output, banner() + expected, "terminal output")
                    self.assertEqual(code, 0, "exit code")


@unittest.skipUnless(support.IS_WINDOWS_BUILD, "the Windows build's own classification")
class WindowsArgumentsTest(ArgumentsCase):
    def test_every_argument_is_searched_for_switches(self):
        with temp_dir() as d:
            os.mkdir(os.path.join(d, "texte"))
            cases = (
                (["--help"], missing("--help")),
                (["--version"], missing("--version")),
                (["texte/tippfehler.txt"], unknown("/Tippfehler.txt")),
                (["texte"], missing("texte")),
            )
            for args, expected in cases:
                with self.subTest(args=args):
                    self.check(args, expected, cwd=d)


if __name__ == "__main__":
    support.main()
