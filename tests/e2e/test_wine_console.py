"""The Windows build's key path end to end: the program under Wine with a
pseudo-terminal on its standard streams, on which Wine makes a console. Wine's
console turns the bytes typed on the terminal into key records (an escape sequence
into one key without a character) and draws its screen on the terminal with escape
sequences of its own; the test types on the master side and reads the text drawn.

Wine's console differs from Windows in details that are not asserted here: it
gives Escape the character 0, Ctrl+C ends the program with 0, and it draws a
control character written to the console as "?" or as the character itself,
whatever the console mode, so neither the symbols of raw output nor the
virtual-terminal mode around each write can be seen through it. The unit tests
show those with the fake console (OutputChannelTest, QueryTest and DriverTest)."""

import os
import re
import select
import termios
import time
import unittest

import support
import terminal_support

UNDER_WINE = any("wine" in os.path.basename(part) for part in support.EMULATOR)

# Wine draws a blank that ends what it writes as "move right" (CSI n C); the other
# sequences it draws with (cursor shown and hidden, erase to the line end) carry no text.
CURSOR_RIGHT = re.compile(rb"\x1b\[(\d*)C")
OTHER_SEQUENCE = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]")


def screen_text(drawn):
    """The text that Wine's console drew on the terminal, with LF as line end."""
    text = CURSOR_RIGHT.sub(lambda m: b" " * int(m.group(1) or 1), drawn)
    text = OTHER_SEQUENCE.sub(b"", text).replace(b"\r", b"")
    return text.decode("utf-8", errors="replace")


class WineConsole(terminal_support.Terminal):
    """The program under Wine on a fresh pseudo-terminal, its controlling terminal."""

    def __init__(self, args=()):
        super().__init__(
            command=support.EMULATOR + [support.PROGRAM] + list(args),
            env=dict(os.environ, ZEICHENWERT_WINE_CONSOLE="1"),
            window=(30, 120),  # wide enough that no line of the program wraps
        )

    def text(self):
        return screen_text(self.output)

    def wait_for_text(self, expected):
        self.read_while(lambda: expected not in self.text(),
                        lambda: f"waited for {expected!r}, the console shows {self.text()!r}")

    def wait_for_key_read(self):
        """Waits for the prompt and for Wine's console to take the terminal's keys: it
        switches the terminal's own echo off a little after it has drawn the prompt."""
        self.wait_for_text("Zeichen: ")
        terminal_support.wait_until(lambda: not self.settings()[terminal_support.LFLAG] & termios.ECHO,
                                    "Wine's console never took the terminal's keys")

    def next_reader_gets(self):
        """What the next reader of the terminal finds there: every byte waiting, read
        without waiting for a line end (a paste cut by a line end would leave one first)."""
        found = self.settings()
        keys = self.settings()
        keys[terminal_support.LFLAG] &= ~(termios.ICANON | termios.ECHO)
        keys[terminal_support.CC][termios.VMIN] = 0
        keys[terminal_support.CC][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, keys)
        try:
            ready, _, _ = select.select([self.slave], [], [], 0.3)
            return os.read(self.slave, 65536) if ready else b""
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, found)


def run_keys(keys):
    return terminal_support.type_keys(WineConsole(), keys)


@unittest.skipUnless(support.IS_WINDOWS_BUILD, "only the Windows build reads console key records")
class WineConsoleTest(support.ProgramTest):
    def test_keys(self):
        # keys typed, echo, character of the reported code, reported code. None: one
        # character that Wine draws otherwise than Windows (a control character), or
        # the code page's "?" for a character it lacks.
        cases = [
            (b"a", "a", "a", 97),
            ("ä".encode(), "ä", None, 132),
            ("ß".encode(), "ß", "á", 225),
            (b"\r", None, None, 13),  # Enter: its echo does not end the line
            (b"\x1b[15~b", "b", "b", 98),  # F5 passed over
            (b"\x1b[Ax", "x", "x", 120),  # an arrow key too
        ]
        for keys, echo, shown, value in cases:
            with self.subTest(keys=keys):
                console, code = run_keys(keys)
                lines = console.text().split("\n")
                self.assertIn(support.banner().decode("cp1252").split("\r\n")[1], lines, "banner")
                prompt = next((i for i, line in enumerate(lines) if line.startswith("Zeichen: ")), None)
                self.assertIsNotNone(prompt, f"no prompt line in {lines!r}")
                prompt_line, report_line = lines[prompt : prompt + 2]
                self.assertRegex(prompt_line, "^Zeichen: " + (re.escape(echo) if echo else ".") + "$", "prompt line")
                self.assertRegex(
                    report_line,
                    '^Das Zeichen "' + (re.escape(shown) if shown else ".") + f'" hat den ASCII-Wert {value}\\.$',
                    "report line",
                )
                self.assertEqual(code, 0, "exit code")
                self.assertEqual(console.stderr, b"", "stderr")

    def test_a_paste_in_pieces_never_reaches_the_next_reader(self):
        # Pieces of 64 bytes, 5 ms apart for 0.6 s, as a terminal delivers a long paste:
        # it goes on well after the key has been read and reported, and after Wine's
        # console has ended when nothing holds the program back.
        console = WineConsole()
        try:
            console.wait_for_key_read()
            console.type(b"a")
            paste = b"echo LEAKED\r" * 640
            for start in range(0, len(paste), 64):
                console.type(paste[start : start + 64])
                time.sleep(0.005)
            code = console.finish()
            self.assertIn('Zeichen: a\nDas Zeichen "a" hat den ASCII-Wert 97.\n', console.text(), "console")
            self.assertEqual(code, 0, "exit code")
            self.assertEqual(console.next_reader_gets(), b"", "left in the terminal")
            # A key typed after the run is the next reader's.
            console.type(b"x")
            self.assertEqual(console.next_reader_gets(), b"x", "typed after the run")
        finally:
            console.close()

    @unittest.skipIf(UNDER_WINE, "Wine's console draws control characters on its terminal as they are, "
                     "whatever the console mode; the fake console shows the classic display")
    def test_escape_sequence_in_a_name_is_shown_not_obeyed(self):
        console = WineConsole(["x\x1b[2J\x1b]0;TITEL\x07.txt"])
        try:
            code = console.finish()
            self.assertEqual(code, 0, "exit code")
            self.assertNotIn(b"\x1b[2J", console.output, "escape sequence reached the terminal")
            self.assertNotIn(b"\x1b]0;", console.output, "escape sequence reached the terminal")
        finally:
            console.close()


if __name__ == "__main__":
    support.main()
