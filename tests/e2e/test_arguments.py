"""Command lines that end before a character is reported: help, unknown switch,
missing input file. Redirected output, byte for byte, exit code 0."""

import os

import support
from support import PROGRAM_NAME, banner, run, temp_dir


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


class CommandLineTest(support.ProgramTest):
    def check(self, args, expected_after_banner, cwd=None):
        r = run(*args, cwd=cwd)
        self.assertEqual(r.stdout, banner() + expected_after_banner, f"stdout of {args}")
        self.assertEqual(r.code, 0, f"exit code of {args}")
        self.assertEqual(r.stderr, b"", f"stderr of {args}")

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


if __name__ == "__main__":
    support.main()
