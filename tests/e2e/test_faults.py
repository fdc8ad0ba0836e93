"""Standard streams that fail and hostile input files and names. POSIX only: Wine
gives a closed descriptor a file of its own and has no devices to read."""

import os
import subprocess
import unittest

import support
from support import EMULATOR, PROGRAM, banner, run, temp_dir


def in_shell(redirection):
    """The program's command line (after its emulator prefix) run by sh with a redirection."""
    return ["sh", "-c", f'exec "$@" {redirection}', "sh"] + EMULATOR + [PROGRAM]


@unittest.skipIf(support.IS_WINDOWS_BUILD,
                 "Wine gives a closed descriptor a file of its own and has no devices to read")
class FaultTest(support.ProgramTest):
    def expect_report(self, stderr, message):
        text = stderr.decode("utf-8")
        prefix = f"Exception EInOutError in Modul {support.PROGRAM_NAME} bei "
        if not text.startswith(prefix) or not text.endswith(f".\r\n{message}.\r\n\r\n"):
            self.fail(f"runtime report: {text!r}")

    def test_closed_standard_output_is_reported_on_standard_error(self):
        # Close descriptor 1 in the child only.
        p = subprocess.run(in_shell("/? >&-"), stdin=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.returncode, 1, "exit code")
        self.expect_report(p.stderr, "E/A-Fehler 105")

    def test_closed_standard_input_is_a_reported_read_error(self):
        p = subprocess.run(in_shell("<&-"), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.returncode, 0, "exit code")
        self.assertEqual(p.stdout, banner() + b"Zeichen: \r\nEInOutError: E/A-Fehler 6\r\n", "stdout")

    def test_endless_devices_end_by_the_text_rules(self):
        # /dev/zero's first byte ends its text; random bytes meet a zero soon enough.
        r = run("/dev/zero", "5", timeout=30)
        self.assertEqual(r.stdout, banner() + b"Das Zeichen an Position 5 konnte nicht gefunden werden!\r\n", "stdout")
        r = run("/dev/urandom", "2147483647", timeout=30)
        self.assertEqual(r.code, 0, "exit code for /dev/urandom")
        if not r.stdout.startswith(banner() + b"Das Zeichen an Position 2.147.483.647 konnte nicht"):
            self.fail(f"stdout for /dev/urandom: {r.stdout!r}")

    def test_hostile_file_names(self):
        with temp_dir() as d:
            not_utf8 = os.path.join(d.encode(), b"\xff\xfe.txt")
            with open(not_utf8, "wb") as f:
                f.write(b"xyz")
            with_controls = os.path.join(d, "a\x1b[31mb\n.txt")
            with open(with_controls, "wb") as f:
                f.write(b"xyz")
            for name in (not_utf8, with_controls.encode()):
                with self.subTest(name=name):
                    p = subprocess.run(EMULATOR + [PROGRAM.encode(), name, b"2"], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, timeout=60)
                    self.assertEqual(p.stdout, banner() + b'Das Zeichen "y" an Position 2 hat den ASCII-Wert 121.\r\n',
                                     f"stdout for {name!r}")
            long_name = "x" * 4096
            r = run(long_name)
            self.assertEqual(r.stdout, banner() + f'Die Indatei "{long_name}" existiert nicht!\r\n'.encode(),
                             "stdout for a long name")
            self.assertEqual(r.code, 0, "exit code for a long name")


if __name__ == "__main__":
    support.main()
