"""The manual pages, English and German: each renders without warnings, its compressed
copy is what man shows and where man finds it by the locale, and every program text
it quotes and every claim it makes about the program's behaviour is what the built
program does; the error codes, positions and keys that the READMEs show are the
program's too.
Arguments: an emulator prefix, if any, and the program's path. Environment:
ZEICHENWERT_MANUALS (the pages as the build writes them from packaging/man/, with
the version: man1/zeichenwert.1 and de/man1/zeichenwert.1), ZEICHENWERT_MAN_ROOT
(their compressed copies, laid out as installed: man1/ and de/man1/) and
ZEICHENWERT_VERSION (the build's version)."""

import os
import re
import shlex
import signal
import subprocess

import package_checks
from package_checks import SOURCE_DIR, support
from terminal_support import run_keys

MANUALS = os.environ.get("ZEICHENWERT_MANUALS", "")
MAN_ROOT = os.environ.get("ZEICHENWERT_MAN_ROOT", "")
DOCUMENTS = ("README.md", "packaging/README.in", "packaging/LIESMICH.txt.in")


class Page:
    """One manual page: where it is, what it is called in its language, and how it
    words what the tests check against the program ({} stands for the program's
    figures)."""

    def __init__(self, section_dir, headings, name_line, synopsis, options, claims):
        self.path = os.path.join(MANUALS, section_dir, "zeichenwert.1")
        self.gz = os.path.join(MAN_ROOT, section_dir, "zeichenwert.1.gz")
        self.headings = headings
        self.name_line = name_line
        self.synopsis = synopsis  # the headings around the synopsis
        self.options = options  # the headings around the options
        self.claims = claims

    def rendered_words(self):
        """The page as plain UTF-8 text, lines so long that nothing is broken or
        hyphenated, every run of white space made one blank."""
        groff = package_checks.need_tool("groff", "groff-base")
        completed = subprocess.run(
            [groff, "-man", "-Tutf8", "-P-cbou", "-rLL=5000n", self.path],
            capture_output=True, check=True, timeout=60)
        return " ".join(completed.stdout.decode("utf-8").split())


ENGLISH = Page(
    "man1",
    ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "DIAGNOSTICS", "ENVIRONMENT",
     "LINUX AND WINDOWS", "EXAMPLES", "SEE ALSO"),
    "NAME zeichenwert - tell the character code of a key or of a character in a file",
    ("SYNOPSIS", "DESCRIPTION"), ("OPTIONS", "EXIT STATUS"),
    {
        "largest": "The largest position is {}",
        "failure": "{} A failure escaped the program, for example because standard output is closed",
        "disk full": "EInOutError: E/A-Fehler {} when the disk is full",
        "keys": "At the prompt Ctrl+Z and Ctrl+\\ are read as the keys {} and {}, not as suspend and quit; "
                "Ctrl+C ends the program",
        "interrupt": "by the signal SIGINT (status {} in a shell)",
        "hexadecimal": "$1F, 0x1F, x1F and X1F are {}, and so x10 is a number too, the position {}",
        "line ends": "Every line ends in CR LF, as on Windows, on Linux too and also in a file or a pipe",
        "exit entries": ("EXIT STATUS 0 ", "signal status"),
        "write failure": "A write to standard output failed, for example on a full disk",
        "full disk report": "with E/A-Fehler {} for a full disk",
        "reader gone": "ends the run with {} as well, but quietly: no report and no beep",
        "code map": "U+01DF (a with diaeresis and macron) reports {}, and U+02DC (small tilde, byte {} in "
                    "Windows-1252) reports {}",
        "code 0": "For the code 0 (a character such as U+0100) the quotes stand empty",
        "utf-16": "After a UTF-16 mark a last odd byte is dropped; one single byte after the mark makes the "
                  "file not loadable",
        "position blanks": "' 3 ' is {}",
        "options trimmed": "(so ' --help ' and Datei.txt|--help show the help text too)",
        "too long": "and for a name too long for the system ({} bytes and more",
        "keys without character": "Keys that give no character (arrow and function keys, Home, Ctrl+@) are "
                                  "passed over; Alt with a key gives the key's character (Alt+a is {})",
        "name bytes": "The bytes of a name that are not UTF-8 go to a file or a pipe as they were given, "
                      "whatever the locale",
    })
GERMAN = Page(
    "de/man1",
    ("BEZEICHNUNG", "\u00dcBERSICHT", "BESCHREIBUNG", "OPTIONEN", "EXIT-STATUS", "DIAGNOSE", "UMGEBUNG",
     "LINUX UND WINDOWS", "BEISPIELE", "SIEHE AUCH"),
    "BEZEICHNUNG zeichenwert - ermittelt den ASCII-Wert eines Zeichens",
    ("\u00dcBERSICHT", "BESCHREIBUNG"), ("OPTIONEN", "EXIT-STATUS"),
    {
        "largest": "Die gr\u00f6\u00dfte Position ist {}",
        "failure": "{} Ein Fehler wurde nicht abgefangen, etwa weil die Standardausgabe geschlossen ist",
        "disk full": "EInOutError: E/A-Fehler {} bei vollem Datentr\u00e4ger",
        "keys": "An der Eingabeaufforderung werden Strg+Z und Strg+\\ als die Tasten {} und {} gelesen, "
                "nicht als Anhalten und Abbrechen; Strg+C beendet das Programm",
        "interrupt": "durch das Signal SIGINT (in der Shell Status {})",
        "hexadecimal": "$1F, 0x1F, x1F und X1F sind {}, und so ist auch x10 eine Zahl, die Position {}",
        "line ends": "Jede Zeile endet mit CR LF, wie unter Windows, auch unter Linux und auch in einer "
                     "Datei oder Pipe",
        "exit entries": ("EXIT-STATUS 0 ", "Signalstatus"),
        "write failure": "Ein Schreibvorgang auf die Standardausgabe ist fehlgeschlagen, etwa bei vollem "
                         "Datentr\u00e4ger",
        "full disk report": "bei vollem Datentr\u00e4ger mit E/A-Fehler {}",
        "reader gone": "beendet den Lauf ebenfalls mit {}, aber still: ohne Bericht und ohne Signalton",
        "code map": "U+01DF (a mit Trema und Makron) meldet {}, U+02DC (kleine Tilde, in Windows-1252 das "
                    "Byte {}) meldet {}",
        "code 0": "Beim Code 0 (f\u00fcr ein Zeichen wie U+0100) stehen die Anf\u00fchrungszeichen leer",
        "utf-16": "Nach einer UTF-16-Markierung f\u00e4llt ein letztes ungerades Byte weg; ein einziges Byte "
                  "nach der Markierung macht die Datei unladbar",
        "position blanks": "' 3 ' ist {}",
        "options trimmed": "(so zeigen auch ' --help ' und Datei.txt|--help die Hilfe)",
        "too long": "f\u00fcr einen Namen, der dem System zu lang ist ({} Bytes und mehr",
        "keys without character": "Tasten, die kein Zeichen ergeben (Pfeil- und Funktionstasten, Pos1, "
                                  "Strg+@), werden \u00fcbergangen; Alt mit einer Taste ergibt das Zeichen "
                                  "der Taste (Alt+a ist {})",
        "name bytes": "Die Bytes eines Namens, die kein UTF-8 sind, gehen in eine Datei oder Pipe so, wie "
                      "sie angegeben wurden, welche Locale auch gilt",
    })
PAGES = (ENGLISH, GERMAN)


def between(words, first, last):
    """The words from first to the next last after it."""
    start = words.index(first)
    return words[start:words.index(last, start)]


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

    @staticmethod
    def pages():
        """Each page with its rendered words."""
        return [(page, page.rendered_words()) for page in PAGES]

    @staticmethod
    def documents():
        """The READMEs and LIESMICH, each with its words."""
        texts = []
        for document in DOCUMENTS:
            with open(os.path.join(SOURCE_DIR, document), encoding="utf-8") as f:
                texts.append((document, " ".join(f.read().split())))
        return texts

    def test_pages_render_without_warnings(self):
        for page in PAGES:
            with self.subTest(page=page.path):
                status, warnings = package_checks.groff_warnings(page.path)
                self.assertEqual((status, warnings), (0, ""), "groff -man -ww -z status and warnings")

    def test_compressed_pages_are_the_sources_and_man_shows_them(self):
        for page in PAGES:
            with self.subTest(page=page.gz):
                with open(page.gz, "rb") as f:
                    compressed = f.read()
                with open(page.path, "rb") as f:
                    self.assertEqual(self.gunzip_reproducible(compressed, page.gz), f.read(),
                                     "the compressed page's content")
                status, shown, warnings = package_checks.man_shows(page.gz)
                self.assertEqual((status, warnings), (0, ""), "man --warnings -l status and warnings")
                for heading in page.headings:
                    if f"\n{heading}\n" not in shown:
                        self.fail(f"man shows no section {heading}")

    def test_man_finds_the_page_of_the_language(self):
        """German under de/man1 for a German user, English under man1 for every other,
        the C locale included: no German page rendered in ASCII for anyone."""
        for language, page in (("de", GERMAN), ("de_DE.UTF-8", GERMAN), ("en", ENGLISH), ("C", ENGLISH)):
            with self.subTest(language=language):
                shown = package_checks.man_finds(MAN_ROOT, language)
                if page.name_line not in shown:
                    self.fail(f"man -L {language} shows another page: {shown[:200]!r}")

    def test_english_page_reads_the_same_in_every_locale(self):
        """What man shows in the C locale is what it shows in a UTF-8 locale, but the
        form of the bullets: the page has nothing that the C locale lacks."""
        shown = {}
        for locale in ("C", "C.UTF-8"):
            env = dict(os.environ, LC_ALL=locale, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
            man = package_checks.need_tool("man", "man-db")
            completed = subprocess.run([man, "-l", ENGLISH.gz], capture_output=True, env=env, check=True,
                                       timeout=60)
            shown[locale] = completed.stdout.decode("utf-8")
        self.assertEqual(shown["C"], shown["C.UTF-8"].replace("\u2022", "o"), "the page in C and in C.UTF-8")

    def test_versions_are_the_programs(self):
        first_banner_line = support.banner().decode("cp1252").split("\r\n")[1]
        version = re.search(r" V(\S+) ", first_banner_line).group(1)
        for page in PAGES:
            with self.subTest(page=page.path):
                with open(page.path, encoding="ascii") as f:
                    title = next(line for line in f if line.startswith(".TH "))
                if f'"zeichenwert {version}"' not in title:
                    self.fail(f"the page's title line {title.strip()!r} does not name version {version}")

    def test_help_text_agrees(self):
        lines = self.program_lines("/?")
        syntax = next(line for line in lines if line.startswith("Syntax: "))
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
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, syntax[len("Syntax: "):], "the help's syntax")
                for name in explanations:
                    expect_quoted(words, name, "an entry of the help")
                for name in ("Indatei", "Position"):
                    expect_quoted(words, explanations[name], f"the help's explanation of {name}")
                for line in lines:
                    if line.startswith("Beispiel"):
                        expect_quoted(words, line.split(": ", 1)[1], "an example of the help")

    def test_messages_agree(self):
        quoted = []
        with support.temp_dir() as empty:
            cases = [
                (("/x",), None, 1),
                (("brief.txt",), None, 1),
                ((), b"a", 2),
                ((), b"", 1),
            ]
            for args, stdin, count in cases:
                lines = self.program_lines(*args, stdin=stdin, cwd=empty)
                self.assertEqual(lines[-1], "", f"line end of the output of {args} with input {stdin!r}")
                quoted += [(line, f"the output of {args} with input {stdin!r}") for line in lines[-1 - count:-1]]
            # The file lookup's messages: a position beyond a short text, and a file
            # that is not valid in the encoding its byte-order mark names.
            with open(os.path.join(empty, "kurz.txt"), "wb") as f:
                f.write(b"ok")
            with open(os.path.join(empty, "brief.txt"), "wb") as f:
                f.write(b"\xef\xbb\xbfok\xff")
            for args in (("kurz.txt", "1234"), ("brief.txt",)):
                quoted.append((self.program_lines(*args, cwd=empty)[-2], f"the output of {args}"))
        for page, words in self.pages():
            with self.subTest(page=page.path):
                for line, what in quoted:
                    expect_quoted(words, line, what)

    def test_usual_options_agree(self):
        with support.temp_dir() as empty:
            # --help is /?, --version the banner alone, which names the version.
            self.assertEqual(self.program_lines("--help", cwd=empty), self.program_lines("/?", cwd=empty))
            self.assertEqual(self.program_lines("--version", cwd=empty), [""])
            # Any other argument with "-" names a file.
            lines = self.program_lines("-h", cwd=empty)
            self.assertEqual(lines[-2], 'Die Indatei "-h" existiert nicht!')
        for page, words in self.pages():
            with self.subTest(page=page.path):
                synopsis = between(words, *page.synopsis)
                options = between(words, *page.options)
                for option in ("--help", "--version"):
                    if f"zeichenwert {option}" not in synopsis:
                        self.fail(f"the synopsis lacks zeichenwert {option}: {synopsis!r}")
                    if f" {option} " not in options:
                        self.fail(f"the options lack {option}")
                expect_quoted(words, "-h", "the example of a file name with \"-\"")

    def test_positions_agree(self):
        """The largest position, and the hexadecimal forms, x10 and X1F among them."""
        with support.temp_dir() as folder:
            with open(os.path.join(folder, "kurz.txt"), "wb") as f:
                f.write(b"ok")
            with open(os.path.join(folder, "lang.txt"), "wb") as f:
                f.write(bytes(range(ord("A"), ord("A") + 40)))
            lines = self.program_lines("kurz.txt", "2147483647", cwd=folder)
            largest = re.search(r"Position (\S+) ", lines[-2]).group(1)
            # One more counts as 1.
            lines = self.program_lines("kurz.txt", "2147483648", cwd=folder)
            self.assertEqual(lines[-2], 'Das Zeichen "o" an Position 1 hat den ASCII-Wert 111.')
            positions = {}
            for argument in ("$1F", "0x1F", "x1F", "X1F", "x10"):
                line = self.program_lines("lang.txt", argument, cwd=folder)[-2]
                positions[argument] = int(re.search(r"Position (\d+) ", line).group(1))
        self.assertEqual(len({positions[form] for form in ("$1F", "0x1F", "x1F", "X1F")}), 1,
                         f"the forms of 31: {positions}")
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, page.claims["largest"].format(largest), "the largest position")
                expect_quoted(words, page.claims["hexadecimal"].format(positions["X1F"], positions["x10"]),
                              "the hexadecimal positions")
        for document, text in self.documents():
            with self.subTest(document=document):
                for form in ("$1F", "0x1F", "x1F", "X1F", "x10"):
                    self.assertTrue(form in text, f"{document} does not name the hexadecimal form {form}")

    def test_line_ends_and_how_to_strip_them_agree(self):
        """Every line ends in CR LF, also into a pipe; the example of each page that
        strips the CR gives the report line without it."""
        with support.temp_dir() as folder:
            with open(os.path.join(folder, "brief.txt"), "wb") as f:
                f.write(b"Hallo")
            piped = support.run("brief.txt", "3", cwd=folder).stdout
            self.assertEqual(piped.count(b"\r\n"), piped.count(b"\n"), "line ends into a pipe")
            for page, words in self.pages():
                with self.subTest(page=page.path):
                    expect_quoted(words, page.claims["line ends"], "the line ends")
                    example = re.search(r"\$ \w+=\$\((zeichenwert brief\.txt 3 \| tr -d '\\r' \| tail -n 1)\)",
                                        words)
                    self.assertIsNotNone(example, "the example that strips the CR")
                    program = shlex.join(support.EMULATOR + [support.PROGRAM])
                    script = f'zeichenwert() {{ {program} "$@"; }}; printf %s "$({example.group(1)})"'
                    completed = subprocess.run(["sh", "-c", script], cwd=folder, capture_output=True, timeout=60)
                    self.assertEqual(completed.stdout, b'Das Zeichen "l" an Position 3 hat den ASCII-Wert 108.',
                                     "what the example gives")

    def test_locale_example_agrees(self):
        """The pages' example for a Windows-1252 file in a UTF-8 locale."""
        example = "LC_ALL=C zeichenwert alt.txt 3"
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, example, "the example of a Windows-1252 file")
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
        """The runtime's report when standard output is closed (the pages' example)
        and the error code of a full disk, in the pages and the READMEs."""
        closed = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh"] + support.EMULATOR + [support.PROGRAM],
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        report = closed.stderr.decode("utf-8").split("\r\n")
        self.assertRegex(report[0], r"^Exception EInOutError in Modul \S+ bei [0-9A-F]+\.$", "the report")
        with open("/dev/full", "wb") as full:
            disk_full = subprocess.run(support.EMULATOR + [support.PROGRAM], stdin=subprocess.DEVNULL,
                                       stdout=full, stderr=subprocess.PIPE, timeout=60)
        full_code = re.search(r"E/A-Fehler (\d+)\.", disk_full.stderr.decode("utf-8")).group(1)
        closed_code = re.search(r"E/A-Fehler (\d+)", report[1]).group(1)
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, page.claims["failure"].format(closed.returncode),
                              "the exit status of a failure not caught")
                # The page's example names the program zeichenwert at an address of its own.
                example = re.search(r"Exception EInOutError in Modul zeichenwert bei [0-9A-F]{16}\.", words)
                self.assertIsNotNone(example, "the page's example of the runtime's report")
                expect_quoted(words, f"{example.group(0)} {report[1]}", "the report of closed standard output")
                expect_quoted(words, page.claims["disk full"].format(full_code), "the message of a full disk")
        for document, text in self.documents():
            with self.subTest(document=document):
                codes = set(re.findall(r"E/A-Fehler (\d+)", text))
                self.assertLessEqual(codes, {full_code, closed_code}, "the error codes shown")

    def test_write_failures_agree(self):
        """A write to standard output that fails ends the run with the exit status of
        a failure not caught, its report once on standard error; a pipe whose reader
        has gone gives that status too, quietly."""
        closed = subprocess.run(["sh", "-c", 'exec "$@" >&-', "sh"] + support.EMULATOR + [support.PROGRAM],
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
        with open("/dev/full", "wb") as full:
            disk_full = subprocess.run(support.EMULATOR + [support.PROGRAM, "/?"], stdin=subprocess.DEVNULL,
                                       stdout=full, stderr=subprocess.PIPE, timeout=60)
        report = disk_full.stderr.decode("utf-8")
        self.assertEqual(report.count("Exception EInOutError"), 1, f"the report of a full disk: {report!r}")
        full_code = re.search(r"E/A-Fehler (\d+)\.", report).group(1)
        self.assertEqual(disk_full.returncode, closed.returncode, "a full disk's exit status")
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            gone = subprocess.run(support.EMULATOR + [support.PROGRAM, "/?"], stdin=subprocess.DEVNULL,
                                  stdout=write_end, stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(write_end)
        self.assertEqual(gone.stderr, b"", "standard error when the pipe's reader has gone")
        for page, words in self.pages():
            with self.subTest(page=page.path):
                entries = between(words, *page.claims["exit entries"])
                entry = entries[entries.index(f" {closed.returncode} "):]
                expect_quoted(entry, page.claims["write failure"], "the exit status of a failed write")
                expect_quoted(entry, page.claims["full disk report"].format(full_code), "the report of a full disk")
                expect_quoted(entry, page.claims["reader gone"].format(gone.returncode), "a pipe without reader")
        claims = {
            "README.md": f"| {disk_full.returncode} | a failure escaped the program (for example standard output "
                         "closed): the report is on standard error; or a write to standard output failed (a "
                         f"full disk): the first failure is reported once on standard error in the same way "
                         f"(`E/A-Fehler {full_code}`)",
            "packaging/README.in": f"{disk_full.returncode} Ein Fehler wurde nicht abgefangen, etwa weil die "
                                   "Standardausgabe geschlossen ist; der Bericht steht auf der "
                                   "Standardfehlerausgabe. Ebenso, wenn ein Schreiben auf die Standardausgabe "
                                   f"scheitert, etwa bei vollem Datentr\u00e4ger: Der erste Fehler wird einmal "
                                   f"auf der Standardfehlerausgabe berichtet (E/A-Fehler {full_code})",
            "packaging/LIESMICH.txt.in": f"{disk_full.returncode} Ein Fehler wurde nicht abgefangen, etwa weil die "
                                         "Standardausgabe fehlt; der Bericht steht auf der "
                                         "Standardfehlerausgabe. Ebenso, wenn ein Schreiben auf die "
                                         "Standardausgabe scheitert, etwa bei vollem Datentr\u00e4ger: Der erste "
                                         "Fehler wird einmal auf der Standardfehlerausgabe berichtet "
                                         f"(E/A-Fehler {full_code})",
        }
        for document, text in self.documents():
            with self.subTest(document=document):
                self.assertIn(claims[document], text)
                self.assertIn(f"{gone.returncode}", text[text.index(claims[document]):][:700],
                              "the status of a pipe without reader")

    def test_codes_and_files_at_the_edges_agree(self):
        """The code map on the low byte, empty quotes for code 0, an odd byte after a
        UTF-16 mark: in the pages and, for the code map, the READMEs."""
        with support.temp_dir() as folder:
            with open(os.path.join(folder, "edges.txt"), "wb") as f:
                f.write(b"\xef\xbb\xbf" + "\u01df\u02dc\u0100".encode())
            with open(os.path.join(folder, "odd.txt"), "wb") as f:
                f.write(b"\xff\xfeA\x00B")
            with open(os.path.join(folder, "one.txt"), "wb") as f:
                f.write(b"\xff\xfeA")
            codes = [int(re.search(r"ASCII-Wert (\d+)\.", self.program_lines("edges.txt", p, cwd=folder)[-2])
                         .group(1)) for p in (1, 2)]
            self.assertEqual(self.program_lines("edges.txt", "3", cwd=folder)[-2],
                             'Das Zeichen "" an Position 3 hat den ASCII-Wert 0.')
            # A, CR, LF: the last byte B is dropped.
            self.assertEqual(self.program_lines("odd.txt", "4", cwd=folder)[-2],
                             "Das Zeichen an Position 4 konnte nicht gefunden werden!")
            self.assertEqual(self.program_lines("odd.txt", "3", cwd=folder)[-2],
                             'Das Zeichen "\n" an Position 3 hat den ASCII-Wert 10.')
            self.assertEqual(self.program_lines("one.txt", cwd=folder)[-2],
                             'Die Indatei "one.txt" konnte nicht geladen werden!')
        tilde_byte = "\u02dc".encode("cp1252")[0]
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, page.claims["code map"].format(codes[0], tilde_byte, codes[1]), "the code map")
                expect_quoted(words, page.claims["code 0"], "the empty quotes of code 0")
                expect_quoted(words, page.claims["utf-16"], "an odd byte after a UTF-16 mark")
        claims = {
            "README.md": f'U+01DF "\u01df" reports {codes[0]}, U+02DC "\u02dc" (byte {tilde_byte} in Windows-1252) '
                         f"reports {codes[1]}",
            "packaging/README.in": f"U+01DF \u201e\u01df\u201c meldet {codes[0]}, U+02DC \u201e\u02dc\u201c (in "
                                   f"Windows-1252 das Byte {tilde_byte}) meldet {codes[1]}",
            "packaging/LIESMICH.txt.in": f"U+01DF (a mit Trema und Makron) meldet {codes[0]}, U+02DC "
                                         f"\u201e\u02dc\u201c (in Windows-1252 das Byte {tilde_byte}) meldet "
                                         f"{codes[1]}",
        }
        for document, text in self.documents():
            with self.subTest(document=document):
                self.assertIn(claims[document], text)

    def test_arguments_at_the_edges_agree(self):
        """A position with blanks that names an entry, --help trimmed and split, a name
        too long for the system, a name's bytes in a pipe under Windows-1252."""
        with support.temp_dir() as folder:
            with open(os.path.join(folder, "lang.txt"), "wb") as f:
                f.write(b"ABCDEFGH")
            os.mkdir(os.path.join(folder, " 3 "))
            line = self.program_lines("lang.txt", " 3 ", cwd=folder)[-2]
            position = int(re.search(r"Position (\d+) ", line).group(1))
            help_lines = self.program_lines("/?", cwd=folder)
            for argument in (" --help ", "Datei.txt|--help"):
                self.assertEqual(self.program_lines(argument, cwd=folder), help_lines, f"the lines of {argument!r}")
            # Paths of missing folders: the system refuses them from 4096 bytes on.
            limit = None
            for length in (4095, 4096):
                name = ("/fehlt" + "/a" * length)[:length]
                if self.program_lines(name, cwd=folder)[-2].startswith("Die Indatei "):
                    limit = limit or length
            self.assertEqual(limit, 4096, "the shortest path given the missing-file message")
            result = support.run(b"M\xe4rz.txt", cwd=folder, locale="C")
            self.assertEqual(result.stdout, support.banner() + b'Die Indatei "M\xe4rz.txt" existiert nicht!\r\n')
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, page.claims["position blanks"].format(position), "the position with blanks")
                expect_quoted(words, page.claims["options trimmed"], "the usual options trimmed and split")
                expect_quoted(words, page.claims["too long"].format(limit), "a name too long")
                expect_quoted(words, page.claims["name bytes"], "a name's bytes")

    def test_powershell_advice_agrees(self):
        """The READMEs' advice for PowerShell, which reads a program's output in the
        OEM code page: ä goes into a pipe as its Windows-1252 byte, which code page
        850 shows as the letter they name, and the encoding to set is that one."""
        with support.temp_dir() as folder:
            result = support.run("\u00e4.txt", cwd=folder, locale="C")
        byte = re.search(rb'Die Indatei "(.)\.txt"', result.stdout).group(1)
        self.assertEqual(byte, "\u00e4".encode("cp1252"), "ä in a pipe")
        shown = byte.decode("cp850")
        setting = "[Console]::OutputEncoding = [Text.Encoding]::GetEncoding(1252)"
        claims = {
            "README.md": [f"\u00e4 shows as {shown}", f"\u00e4 erscheint dann als {shown}", setting],
            "packaging/LIESMICH.txt.in": [f"\u00e4 erscheint dann als {shown}", setting],
        }
        for document, text in self.documents():
            for claim in claims.get(document, ()):
                with self.subTest(document=document, claim=claim):
                    self.assertIn(claim, text)

    def test_keys_at_the_prompt_agree(self):
        """Ctrl+Z and Ctrl+\\ as keys, and the status of Ctrl+C, in the pages and the READMEs."""
        values = []
        for key in (b"\x1a", b"\x1c"):
            terminal, code = run_keys(key)
            self.assertEqual(code, 0, f"exit code after {key!r}")
            values.append(int(re.search(rb"ASCII-Wert (\d+)\.", terminal.output).group(1)))
        _, code = run_keys(b"\x03")
        self.assertEqual(code, -signal.SIGINT, "Ctrl+C at the prompt")
        # Keys without a character are passed over; Alt with a key is the key.
        for keys in (b"\x1b[A" + b"x", b"\x1bOP" + b"x", b"\x00" + b"x"):
            terminal, _ = run_keys(keys)
            self.assertIn(b'Das Zeichen "x" hat den ASCII-Wert 120.', terminal.output, f"after {keys!r}")
        terminal, _ = run_keys(b"\x1ba")
        alt_a = re.search(rb'Das Zeichen "(.)" hat', terminal.output).group(1).decode()
        for page, words in self.pages():
            with self.subTest(page=page.path):
                expect_quoted(words, page.claims["keys"].format(*values), "the keys 26 and 28")
                expect_quoted(words, page.claims["interrupt"].format(128 + signal.SIGINT), "the status of Ctrl+C")
                expect_quoted(words, page.claims["keys without character"].format(alt_a), "keys without character")
        claims = {
            "README.md": f"werden Strg+Z und Strg+\\ als die Tasten {values[0]} und {values[1]} gelesen",
            "packaging/README.in": f"werden Strg+Z und Strg+\\ als die Tasten {values[0]} und {values[1]} gelesen",
            "packaging/LIESMICH.txt.in": f"Strg+Z und Strg+\\ als Tasten gelesen ({values[0]} und {values[1]})",
        }
        for document, text in self.documents():
            with self.subTest(document=document):
                self.assertIn(claims[document], text)


if __name__ == "__main__":
    support.main()
