"""The keyboard path with standard input that is not a console, on redirected output."""

import support
from support import banner, run


class KeyboardStreamTest(support.ProgramTest):
    def test_letter_from_pipe(self):
        r = run(stdin=b"a")
        self.assertEqual(r.stdout, banner() + b'Zeichen: a\r\nDas Zeichen "a" hat den ASCII-Wert 97.\r\n', "stdout")
        self.assertEqual(r.code, 0, "exit code")
        self.assertEqual(r.stderr, b"", "stderr")

    def test_end_of_input_is_reported_by_the_driver(self):
        r = run(stdin=b"")
        self.assertEqual(
            r.stdout,
            banner() + b"Zeichen: \r\nEInOutError: Versuch hinter dem Dateiende zu lesen\r\n",
            "stdout",
        )
        self.assertEqual(r.code, 0, "exit code")


if __name__ == "__main__":
    support.main()
