"""The German manual page: it renders without warnings, its compressed copy is what
man shows, and every program text it quotes is what the built program writes.
Arguments: an emulator prefix, if any, and the program's path. Environment: ZEICHENWERT_MANUAL (the page's source)
and ZEICHENWERT_MANUAL_GZ (the compressed page of the build)."""

import os
import re
import subprocess

import package_checks
from package_checks import support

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
        for heading in ("NAME", "SYNOPSIS", "BESCHREIBUNG", "OPTIONEN", "EXIT-STATUS",
                        "DIAGNOSE", "LINUX UND WINDOWS", "BEISPIELE", "SIEHE AUCH"):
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


if __name__ == "__main__":
    support.main()
