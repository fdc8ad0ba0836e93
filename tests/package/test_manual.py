"""The German manual page: it renders without warnings, its compressed copy is what
man shows, and every program text it quotes is what the built program writes; the
error codes and the keys 26 and 28 that the READMEs show are the program's too.
Arguments: an emulator prefix, if any, and the program's path. Environment: ZEICHENWERT_MANUAL (the page as the
build writes it from packaging/man/de/zeichenwert.1.in), ZEICHENWERT_MANUAL_GZ (its compressed copy) and
ZEICHENWERT_VERSION (the build's version)."""

import os
import re
import signal
import subprocess

import package_checks
from package_checks import SOURCE_DIR, support
from terminal_support import run_keys

MANUAL = os.environ.get("ZEICHENWERT_MANUAL", "")
MANUAL_GZ = os.environ.get("ZEICHENWERT_MANUAL_GZ", "")


def rendered_words():
    """The page as plain UTF-8 text, lines so long that nothing is broken or
    hyphenated, every run of white space made one blank."""
    groff = package_checks.need_tool("groff", "groff-base")
    completed = subprocess.run(
        [groff, "-man", "-Tutf8", "-P-cbou", "-rLL=5000n", MANUAL],
        capture_output=True, check=True, timeout=60)
    return " ".join(completed.stdout.decode("utf-8").split())


def expect_quoted(page, text, what):
    text = " ".join(text.split())
    if text not in page:
        raise AssertionError(f"the manual page lacks {what}: {text!r}")


class ManualPageTest(package_checks.PackageTest):
    def program_lines(self, *args, stdin=None, cwd=None):
        """The lines the program writes after its banner, from its Windows-1252 output."""
        result = support.run(*args, stdin=stdin, cwd=cwd)
        self.assertEqual(result.code, 0, f"exit code of {args}")
        banner = support.banner()
        self.assertEqual(result.stdout[:len(banner)], banner, f"banner of {args}")
        return result.stdout[len(banner):].decode("cp1252").split("\r\n")

    def test_page_renders_without_warnings(self):
        status, warnings = package_checks.groff_warnings(MANUAL)
        self.assertEqual((status, warnings), (0, ""), "groff -man -ww -z status and warnings")

    def test_compressed_page_is_the_source_and_man_shows_it(self):
        with open(MANUAL_GZ, "rb") as f:
            compressed = f.read()
        with open(MANUAL, "rb") as f:
            self.assertEqual(self.gunzip_reproducible(compressed, MANUAL_GZ), f.read(),
                             "the compressed page's content")
        status, shown, warnings = package_checks.man_shows(MANUAL_GZ)
        self.assertEqual((status, warnings), (0, ""), "man --warnings -l status and warnings")
        for heading in ("BEZEICHNUNG", "\u00dcBERSICHT", "BESCHREIBUNG", "OPTIONEN", "EXIT-STATUS",
                        "DIAGNOSE", "UMGEBUNG", "LINUX UND WINDOWS", "BEISPIELE", "SIEHE AUCH"):
            if f"\n{heading}\n" not in shown:
                self.fail(f"man shows no section {heading}")

    def test_version_is_the_programs(self):
        with open(MANUAL, encoding="ascii") as f:
            title = next(line for line in f if line.startswith(".TH "))
        first_banner_line = support.banner().decode("cp1252").split("\r\n")[1]
        version = re.search(r" V(\S+) ", first_banner_line).group(1)
        if f'"zeichenwert {version}"' not in title:
            self.fail(f"the page's title line {title.strip()!r} does not name version {version}")

    def test_help_text_agrees(self):
        page = rendered_words()
        lines = self.program_lines("/?")
        syntax = next(line for line in lines if line.startswith("Syntax: "))
        expect_quoted(page, syntax[len("Syntax: "):], "the help's syntax")
        # "Name  =  explanation", continued on lines that begin with blanks.
        explanations = {}
        name = None
        for line in lines:
            if "  =  " in line:
                name, explanation = (part.strip() for part in line.split("  =  ", 1))
                explanations[name] = explanation
            elif name and line.startswith(" "):
                explanations[name] += " " + line.strip()
            else:
                name = None
        self.assertEqual(sorted(explanations), ["/? oder /H", "Indatei", "Position"], "the help's entries")
        for name in explanations:
            expect_quoted(page, name, "an entry of the help")
        for name in ("Indatei", "Position"):
            expect_quoted(page, explanations[name], f"the help's explanation of {name}")
        for line in lines:
            if line.startswith("Beispiel"):
                expect_quoted(page, line.split(": ", 1)[1], "an example of the help")

    def test_messages_agree(self):
        page = rendered_words()
        with support.temp_dir() as empty:
            cases = [
                (("/x",), None, 1),
                (("brief.txt",), None, 1),
                ((), b"a", 2),
                ((), b"", 1),
            ]
            for args, stdin, count in cases:
                with self.subTest(args=args, stdin=stdin):
                    lines = self.program_lines(*args, stdin=stdin, cwd=empty)
                    self.assertEqual(lines[-1], "", f"line end of the output of {args} with input {stdin!r}")
                    for line in lines[-1 - count:-1]:
                        expect_quoted(page, line, f"the output of {args} with input {stdin!r}")
            # The file lookup's messages: a position beyond a short text, and a file
            # that is not valid in the encoding its byte-order mark names.
            with open(os.path.join(empty, "kurz.txt"), "wb") as f:
                f.write(b"ok")
            with open(os.path.join(empty, "brief.txt"), "wb") as f:
                f.write(b"\xef\xbb\xbfok\xff")
            for args in (("kurz.txt", "1234"), ("brief.txt",)):
                lines = self.program_lines(*args, cwd=empty)
                expect_quoted(page, lines[-2], f"the output of {args}")

    def test_usual_options_agree(self):
        page = rendered_words()
        synopsis = page[page.index("\u00dcBERSICHT"):page.index("BESCHREIBUNG")]
        options = page[page.index("OPTIONEN"):page.index("EXIT-STATUS")]
        for option in ("--help", "--version"):
            if f"zeichenwert {option}" not in synopsis:
                self.fail(f"the synopsis lacks zeichenwert {option}: {synopsis!r}")
            if f" {option} " not in options:
                self.fail(f"the options lack {option}")
        with support.temp_dir() as empty:
            # --help is /?, --version the banner alone, which names the version.
            self.assertEqual(self.program_lines("--help", cwd=empty), self.program_lines("/?", cwd=empty))
            self.assertEqual(self.program_lines("--version", cwd=empty), [""])
            # Any other argument with "-" names a file.
            lines = self.program_lines("-h", cwd=empty)
            expect_quoted(page, "-h", "the example of a file name with \"-\"")
            self.assertEqual(lines[-2], 'Die Indatei "-h" existiert nicht!')

    def test_largest_position_agrees(self):
        page = rendered_words()
        with support.temp_dir() as folder:
            with open(os.path.join(folder, "kurz.txt"), "wb") as f:
                f.write(b"ok")
            lines = self.program_lines("kurz.txt", "2147483647", cwd=folder)
            largest = re.search(r"Position (\S+) ", lines[-2]).group(1)
            expect_quoted(page, f"Die gr\u00f6\u00dfte Position ist {largest}", "the largest position")
            # One more counts as 1.
            lines = self.program_lines("kurz.txt", "2147483648", cwd=folder)
            self.assertEqual(lines[-2], 'Das Zeichen "o" an Position 1 hat den ASCII-Wert 111.')

    def test_locale_example_agrees(self):
        """The page's example for a Windows-1252 file in a UTF-8 locale."""
        page = rendered_words()
        example = "LC_ALL=C zeichenwert alt.txt 3"
        expect_quoted(page, example, "the example of a Windows-1252 file")
        with support.temp_dir() as folder:
            with open(os.path.join(folder, "alt.txt"), "wb") as f:
                f.write("Gr\u00fc\u00dfe".encode("cp1252"))
            os.environ["LC_ALL"] = "C"
            try:
                result = support.run(*example.split()[2:], cwd=folder)
            finally:
                os.environ["LC_ALL"] = "C.UTF-8"
        # 129 is U+0081 between the quotes, which keeps its byte in Windows-1252.
        self.assertEqual(result.stdout,
                         support.banner() + b'Das Zeichen "\x81" an Position 3 hat den ASCII-Wert 129.\r\n')

    def test_error_codes_and_exit_statuses_agree(self):
        """The runtime's report when standard output is closed (the page's example)
        and the error code of a full disk, in the page and the READMEs."""
        page = rendered_words()
        closed = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh"] + support.EMULATOR + [support.PROGRAM],
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        expect_quoted(page, f"{closed.returncode} Ein Fehler wurde nicht abgefangen, etwa weil die "
                            "Standardausgabe geschlossen ist", "the exit status of a failure not caught")
        report = closed.stderr.decode("utf-8").split("\r\n")
        # The page's example names the program zeichenwert at an address of its own.
        example = re.search(r"Exception EInOutError in Modul zeichenwert bei [0-9A-F]{16}\.", page)
        self.assertIsNotNone(example, "the page's example of the runtime's report")
        self.assertRegex(report[0], r"^Exception EInOutError in Modul \S+ bei [0-9A-F]+\.$", "the report")
        expect_quoted(page, f"{example.group(0)} {report[1]}", "the report of closed standard output")

        with open("/dev/full", "wb") as full:
            disk_full = subprocess.run(support.EMULATOR + [support.PROGRAM], stdin=subprocess.DEVNULL,
                                       stdout=full, stderr=subprocess.PIPE, timeout=60)
        full_code = re.search(r"E/A-Fehler (\d+)\.", disk_full.stderr.decode("utf-8")).group(1)
        expect_quoted(page, f"EInOutError: E/A-Fehler {full_code} bei vollem Datentr\u00e4ger",
                      "the message of a full disk")
        closed_code = re.search(r"E/A-Fehler (\d+)", report[1]).group(1)
        for document in ("README.md", "packaging/README.in", "packaging/LIESMICH.txt.in"):
            with open(os.path.join(SOURCE_DIR, document), encoding="utf-8") as f:
                codes = set(re.findall(r"E/A-Fehler (\d+)", f.read()))
            with self.subTest(document=document):
                self.assertLessEqual(codes, {full_code, closed_code}, "the error codes shown")

    def test_keys_at_the_prompt_agree(self):
        """Ctrl+Z and Ctrl+\\ as keys, and the status of Ctrl+C, in the page and the READMEs."""
        values = []
        for key in (b"\x1a", b"\x1c"):
            terminal, code = run_keys(key)
            self.assertEqual(code, 0, f"exit code after {key!r}")
            values.append(int(re.search(rb"ASCII-Wert (\d+)\.", terminal.output).group(1)))
        _, code = run_keys(b"\x03")
        self.assertEqual(code, -signal.SIGINT, "Ctrl+C at the prompt")
        page = rendered_words()
        expect_quoted(page, f"werden Strg+Z und Strg+\\ als die Tasten {values[0]} und {values[1]} gelesen, "
                            "nicht als Anhalten und Abbrechen; Strg+C beendet das Programm", "the keys 26 and 28")
        expect_quoted(page, f"durch das Signal SIGINT (in der Shell Status {128 + signal.SIGINT})",
                      "the status of Ctrl+C")
        claims = {
            "README.md": f"werden Strg+Z und Strg+\\ als die Tasten {values[0]} und {values[1]} gelesen",
            "packaging/README.in": f"werden Strg+Z und Strg+\\ als die Tasten {values[0]} und {values[1]} gelesen",
            "packaging/LIESMICH.txt.in": f"Strg+Z und Strg+\\ als Tasten gelesen ({values[0]} und {values[1]})",
        }
        for document, claim in claims.items():
            with open(os.path.join(SOURCE_DIR, document), encoding="utf-8") as f:
                text = " ".join(f.read().split())
            with self.subTest(document=document):
                self.assertIn(claim, text)


if __name__ == "__main__":
    support.main()
