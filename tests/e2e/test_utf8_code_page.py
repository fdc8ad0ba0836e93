"""The Windows build where the system's ANSI code page is UTF-8 (Windows 11's "UTF-8
for worldwide language support", or a program's own manifest): the program linked
with an application manifest that sets activeCodePage to UTF-8
(tests/e2e/utf8_code_page.manifest), which Wine honours, run through the cases in
which the code page changes what a user gets. A file without mark is read as UTF-8,
each maximal ill-formed subpart one U+FFFD (reported by its low byte, 253), also where
Wine's own UTF-8 decoder counts otherwise; output that is no console is written in
UTF-8; names are UTF-16 as on every Windows. The POSIX build shows the same under a
UTF-8 locale (test_file_lookup)."""

import os
import unittest

import support
from support import banner, run, temp_dir, utf8_report

FFFD = 0xFD  # U+FFFD, reported by its low byte


@unittest.skipUnless(support.IS_WINDOWS_BUILD, "the POSIX build takes its code page from the locale")
class Utf8CodePageTest(support.ProgramTest):
    def test_files_without_mark_are_utf8(self):
        # One file, a run for each position: ä and € as UTF-8 (ä reported with
        # its DOS code; U+0084 and U+00AC between the quotes, in UTF-8); 0xFF, then
        # F0 9F cut short before A, one U+FFFD each (Wine's MultiByteToWideChar would
        # lose the A); Windows-1252 umlauts, which are no UTF-8.
        content = b"\xc3\xa4\xe2\x82\xac" b"\xff\xf0\x9f\x41" b"\xe4\xf6\xfc"
        self.assertEqual(support.reported_codes(self, content, utf8_report),
                         [132, 172, FFFD, FFFD, 65, FFFD, FFFD, FFFD, 13, 10])

    def test_a_name_with_umlauts_is_found_and_shown_in_utf8(self):
        with temp_dir() as d:
            with open(os.path.join(d, "Grüße.txt"), "wb") as f:
                f.write(b"Hallo")
            for args, expected in (
                (["Grüße.txt", "2"], utf8_report(ord("a"), 2)),
                (["Größe.txt"], 'Die Indatei "Größe.txt" existiert nicht!\r\n'.encode("utf-8")),
            ):
                with self.subTest(args=args):
                    r = run(*args, cwd=d)
                    self.assertEqual((r.code, r.stderr), (0, b""), f"exit code and stderr of {args}")
                    self.assertEqual(r.stdout, banner() + expected, f"stdout of {args}")


if __name__ == "__main__":
    support.main()
