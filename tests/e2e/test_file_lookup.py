"""The character at a position of a text file, on redirected output, byte for byte."""

import os
import unittest

import support
from support import banner, not_found, report, run, temp_dir, utf8_report


def load_failure(name):
    return f'Die Indatei "{name}" konnte nicht geladen werden!\r\n'.encode("cp1252")


class FileLookupTest(support.ProgramTest):
    def lookup(self, content, *positions, name="Datei.txt"):
        """Runs the program once per position on a file holding content; returns each
        position with the output after the banner (None for no position argument)."""
        outputs = []
        with temp_dir() as d:
            with open(os.path.join(d, name), "wb") as f:
                f.write(content)
            for position in positions:
                args = [name] if position is None else [name, str(position)]
                r = run(*args, cwd=d)
                self.assertEqual(r.code, 0, f"exit code at {position}")
                self.assertEqual(r.stderr, b"", f"stderr at {position}")
                if not r.stdout.startswith(banner()):
                    self.fail(f"no banner: {r.stdout!r}")
                outputs.append((position, r.stdout[len(banner()):]))
        return outputs

    def check_codes(self, content, codes):
        """codes[i] is the reported code at position i + 1; one past the end is not found."""
        positions = list(range(1, len(codes) + 2))
        for position, out in self.lookup(content, *positions):
            if position <= len(codes):
                code = codes[position - 1]
                expected = report(code, position)
                self.assertEqual(out, expected, f"position {position}")
            else:
                self.assertEqual(out, not_found(position), f"position {position}")

    def test_line_breaks_become_cr_lf(self):
        for content, codes in (
            (b"AB\r\nC", [65, 66, 13, 10, 67, 13, 10]),
            (b"AB\r\nC\r\n", [65, 66, 13, 10, 67, 13, 10]),
            (b"A\nB", [65, 13, 10, 66, 13, 10]),
            (b"A\rB", [65, 13, 10, 66, 13, 10]),
            (b"A\n\rB", [65, 13, 10, 13, 10, 66, 13, 10]),
        ):
            with self.subTest(content=content):
                self.check_codes(content, codes)

    def test_zero_byte_ends_the_text(self):
        for content, codes in ((b"AB\x00CD", [65, 66, 13, 10]), (b"A\x00B\x00", [65, 13, 10])):
            with self.subTest(content=content):
                self.check_codes(content, codes)

    def test_empty_texts_have_no_first_character(self):
        for content in (b"", b"\xef\xbb\xbf", b"\xff\xfe"):
            with self.subTest(content=content):
                for _, out in self.lookup(content, None):
                    self.assertEqual(out, not_found(1), f"content {content!r}")

    def test_byte_order_marks_choose_the_encoding(self):
        with self.subTest("UTF-8 with mark: Ä is reported with its DOS code 142"):
            for _, out in self.lookup(b"\xef\xbb\xbf\xc3\x84", 1):
                self.assertEqual(out, report(142, 1))
        with self.subTest("without a mark, under C, the same bytes are two Windows-1252 characters: Ã and „"):
            for position, out in self.lookup(b"\xc3\x84", 1, 2):
                self.assertEqual(out, report(195, 1) if position == 1 else report(30, 2))
        # UTF-16 in both byte orders; a character above U+FFFF takes two positions.
        smiley = "\U0001F600".encode("utf-16-le")
        with self.subTest("UTF-16 LE"):
            for position, out in self.lookup(b"\xff\xfe" + smiley, 1, 2):
                self.assertEqual(out, report(61, 1) if position == 1 else report(0, 2))
        with self.subTest("UTF-16 BE"):
            for position, out in self.lookup(b"\xfe\xff\x00A\x01\x00", 1, 2):
                self.assertEqual(out, report(65, 1) if position == 1 else report(0, 2))

    def test_broken_encodings_fail_the_load(self):
        for content in (b"\xef\xbb\xbf\xff", b"\xff\xfeA", b"\xef\xbb\xbfok" + b"x" * 300000 + b"\xc3"):
            with self.subTest(content=content[:8]):
                for _, out in self.lookup(content, 1):
                    self.assertEqual(out, load_failure("Datei.txt"), f"content {content[:8]!r}")

    def test_positions_are_grouped_by_thousands(self):
        for _, out in self.lookup(b"kurz", 1234):
            self.assertEqual(out, not_found(1234))
        content = b"x" * 1233 + b"\xe4"
        for _, out in self.lookup(content, 1234):
            self.assertEqual(out, report(132, 1234))

    def test_the_seven_letters_are_written_as_windows_writes_them(self):
        # Redirected output is Windows-1252 as WideCharToMultiByte writes it, the same
        # bytes on both targets: the codes of Ä, Ö, Ü, ä and ö are C1 controls without a
        # byte ("?"), that of ü (129) keeps its byte, that of ß (225) is á.
        letters = (
            ("Ä", 142, b"?"), ("Ö", 153, b"?"), ("Ü", 154, b"?"), ("ä", 132, b"?"),
            ("ö", 148, b"?"), ("ü", 129, b"\x81"), ("ß", 225, b"\xe1"),
        )
        with temp_dir() as d:
            with open(os.path.join(d, "Umlaute.txt"), "wb") as f:
                f.write(b"\xef\xbb\xbf" + "".join(letter for letter, _, _ in letters).encode("utf-8"))
            for position, (letter, code, shown) in enumerate(letters, start=1):
                with self.subTest(letter=letter):
                    r = run("Umlaute.txt", position, cwd=d, locale="C")
                    self.assertEqual(r.code, 0)
                    self.assertEqual(r.stdout, banner() + b'Das Zeichen "' + shown + b'" an Position '
                                     + str(position).encode() + b" hat den ASCII-Wert "
                                     + str(code).encode() + b".\r\n")

    @unittest.skipIf(support.IS_WINDOWS_BUILD, '"/" starts a switch on Windows; paths there use "\\"')
    def test_paths_name_files_on_posix(self):
        with temp_dir() as d:
            os.mkdir(os.path.join(d, "texte"))
            with open(os.path.join(d, "texte", "brief.txt"), "wb") as f:
                f.write(b"Hallo")
            os.symlink("texte/brief.txt", os.path.join(d, "verweis"))
            os.symlink("fehlt.txt", os.path.join(d, "ins-leere"))
            absolute = os.path.join(d, "texte", "brief.txt")
            for args, expected in (
                ([absolute, "5"], report(ord("o"), 5)),
                (["texte/brief.txt", "2"], report(ord("a"), 2)),
                (["verweis"], report(ord("H"), 1)),
                (["ins-leere"], b'Die Indatei "ins-leere" existiert nicht!\r\n'),
                (["texte/brief.txt/h"], None),
            ):
                with self.subTest(args=args):
                    r = run(*args, cwd=d)
                    self.assertEqual(r.code, 0, f"exit code of {args}")
                    if expected is None:
                        if b"Syntax:" not in r.stdout:
                            self.fail(f"no help text for {args}: {r.stdout!r}")
                    else:
                        self.assertEqual(r.stdout, banner() + expected, f"stdout of {args}")

    def test_a_file_under_a_long_path_is_found(self):
        # Three folders of 100 characters: the name has more than 300, and so has the
        # full path, which Windows' file functions take only with the prefix \\?\.
        separator = "\\" if support.IS_WINDOWS_BUILD else "/"
        with temp_dir() as d:
            folders = ["o" * 100, "p" * 100, "q" * 100]
            os.makedirs(os.path.join(d, *folders))
            with open(os.path.join(d, *folders, "brief.txt"), "wb") as f:
                f.write(b"Hallo")
            name = separator.join(folders + ["brief.txt"])
            missing = separator.join(folders + ["fehlt.txt"])
            self.assertGreater(len(name), 300)
            for args, expected in (
                ([name, "2"], report(ord("a"), 2)),
                ([missing], f'Die Indatei "{missing}" existiert nicht!\r\n'.encode()),
            ):
                with self.subTest(args=args):
                    r = run(*args, cwd=d)
                    self.assertEqual((r.code, r.stderr), (0, b""), f"exit code and stderr of {args}")
                    self.assertEqual(r.stdout, banner() + expected, f"stdout of {args}")


@unittest.skipIf(support.IS_WINDOWS_BUILD, "Wine's ANSI code page is 1252 whatever the locale")
@unittest.skipIf(support.NO_UTF8_LOCALE,
                 "a big-endian C library under qemu-user cannot read this machine's locales")
class Utf8LocaleTest(support.ProgramTest):
    """Under a UTF-8 locale a file without mark is UTF-8, each maximal ill-formed
    subpart one U+FFFD (reported as its low byte, 253), and redirected output is UTF-8."""

    def codes(self, content, locale="C.UTF-8", env=None, utf8=True):
        """The reported code at each position up to the first one not found, with the
        report line checked byte for byte: UTF-8, or Windows-1252 (utf8=False)."""
        return support.reported_codes(self, content, utf8_report if utf8 else report, locale=locale, env=env)

    def test_files_without_mark_are_utf8(self):
        fffd = 0xFD  # U+FFFD, reported by its low byte
        for content, codes in (
            # ü and ß are reported with their DOS codes, as the code map says.
            (b"Gr\xc3\xbc\xc3\x9fe\r\nZ", [71, 114, 129, 225, 101, 13, 10, 90, 13, 10]),
            (b"\xe2\x82\xac", [0xAC, 13, 10]),
            # Above U+FFFF: two code units, two positions.
            (b"a\xf0\x9f\x98\x80b", [97, 0x3D, 0x00, 98, 13, 10]),
            # Each kind of ill-formed sequence: each maximal subpart is one U+FFFD.
            (b"\xff\x80", [fffd, fffd, 13, 10]),
            (b"ab\xc3", [97, 98, fffd, 13, 10]),
            (b"\xe2\x82 ", [fffd, 32, 13, 10]),
            (b"\xf0\x9f\x41", [fffd, 65, 13, 10]),
            (b"\xc0\xaf", [fffd, fffd, 13, 10]),
            (b"\xed\xa0\x80", [fffd, fffd, fffd, 13, 10]),
            (b"\xf4\x90\x80\x80", [fffd, fffd, fffd, fffd, 13, 10]),
            (b"\xe4\xf6\xfc", [fffd, fffd, fffd, 13, 10]),  # Windows-1252 umlauts
            # Line breaks end an ill-formed part and keep their rules; a zero byte ends the text.
            (b"\xe2\x82\r\nx", [fffd, 13, 10, 120, 13, 10]),
            (b"\xc3\n\r", [fffd, 13, 10, 13, 10]),
            (b"ab\x00\xff", [97, 98, 13, 10]),
        ):
            with self.subTest(content=content):
                self.assertEqual(self.codes(content), codes)

    def test_the_locale_is_taken_from_lc_all_then_lc_ctype_then_lang(self):
        content = b"Gr\xc3\xbc"
        as_utf8, as_1252 = [71, 114, 129, 13, 10], [71, 114, 195, 188, 13, 10]
        for env, utf8 in (
            ({"LC_ALL": None, "LC_CTYPE": "C.UTF-8", "LANG": "C"}, True),
            ({"LC_ALL": None, "LC_CTYPE": None, "LANG": "C.UTF-8"}, True),
            ({"LC_ALL": "C", "LC_CTYPE": "C.UTF-8", "LANG": "C.UTF-8"}, False),
            ({"LC_ALL": None, "LC_CTYPE": "C", "LANG": "C.UTF-8"}, False),
            # A locale that is not installed: the C library falls back to C.
            ({"LC_ALL": None, "LC_CTYPE": None, "LANG": "xx_YY.UTF-8"}, False),
        ):
            with self.subTest(env=env):
                self.assertEqual(self.codes(content, locale=None, env=env, utf8=utf8), as_utf8 if utf8 else as_1252)

    def test_a_utf8_mark_still_fails_on_ill_formed_bytes(self):
        with temp_dir() as d:
            with open(os.path.join(d, "t.txt"), "wb") as f:
                f.write(b"\xef\xbb\xbfGr\xc3\xbc\xff")
            r = run("t.txt", 1, cwd=d, locale="C.UTF-8")
            self.assertEqual(r.stdout, banner() + load_failure("t.txt"))

    def test_file_names_go_out_as_their_bytes(self):
        with temp_dir() as d:
            for name in ("Grüße.txt".encode("utf-8"), b"n\xfe.txt", b"\xc3(.txt"):
                with self.subTest(name=name):
                    r = run(name, cwd=d, locale="C.UTF-8")
                    self.assertEqual(r.stdout, banner() + b'Die Indatei "' + name + b'" existiert nicht!\r\n')


@unittest.skipIf(support.IS_WINDOWS_BUILD, "Windows names are UTF-16: no name has bytes that are not its characters")
class NameBytesTest(support.ProgramTest):
    """A name's bytes that are not UTF-8 go to a file or pipe as they came, in every
    locale: the message holds the name exactly as given, and the name finds its file."""

    LOCALES = ("C.UTF-8", support.LATIN1_LOCALE, "C")

    def test_a_names_bytes_go_out_as_given_in_every_locale(self):
        # name, and what the message holds under UTF-8 and under every other locale
        cases = [
            (b"M\xe4rz.txt", b"M\xe4rz.txt", b"M\xe4rz.txt"),           # Latin-1, as typed there
            (b"\x80\x84\x9d\xa0\xff.txt", b"\x80\x84\x9d\xa0\xff.txt", b"\x80\x84\x9d\xa0\xff.txt"),
            (b"\xc3(.txt", b"\xc3(.txt", b"\xc3(.txt"),                 # a UTF-8 sequence cut short
            # UTF-8 that is well-formed is characters: Windows-1252 gives them their bytes.
            ("März.txt".encode(), "März.txt".encode(), b"M\xe4rz.txt"),
            (b"M\xc3\xa4rz\xe4.txt", b"M\xc3\xa4rz\xe4.txt", b"M\xe4rz\xe4.txt"),
        ]
        with temp_dir() as d:
            for locale in self.LOCALES:
                for name, utf8, other in cases:
                    with self.subTest(locale=locale, name=name):
                        support.skip_unless_locale_readable(self, locale)
                        r = run(name, cwd=d, locale=locale)
                        written = utf8 if locale == "C.UTF-8" else other
                        self.assertEqual(r.stdout, banner() + b'Die Indatei "' + written + b'" existiert nicht!\r\n')
                        self.assertEqual(r.code, 0, "exit code")

    def test_the_name_finds_its_file_in_every_locale(self):
        with temp_dir() as d:
            name = b"M\xe4rz.txt"
            with open(os.path.join(d.encode(), name), "wb") as f:
                f.write(b"xyz")
            for locale in self.LOCALES:
                with self.subTest(locale=locale):
                    support.skip_unless_locale_readable(self, locale)
                    r = run(name, "2", cwd=d, locale=locale)
                    self.assertEqual(r.stdout, banner() + report(ord("y"), 2))


if __name__ == "__main__":
    support.main()
