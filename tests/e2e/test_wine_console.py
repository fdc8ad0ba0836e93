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

import fcntl
import os
import re
import select
import struct
import subprocess
import termios
import time
import unittest

import support

TIMEOUT = 20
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


class WineConsole:
    """The program under Wine on a fresh pseudo-terminal, its controlling terminal."""

    def __init__(self, args=()):
        self.master, self.slave = os.openpty()
        settings = termios.tcgetattr(self.slave)
        settings[1] &= ~termios.ONLCR  # the bytes read are the bytes drawn
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)
        # Wide enough that no line of the program wraps.
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 120, 0, 0))
        self.drawn = b""
        self.process = subprocess.Popen(
            support.EMULATOR + [support.PROGRAM] + list(args),
            stdin=self.slave,
            stdout=self.slave,
            stderr=subprocess.PIPE,
            env=dict(os.environ, ZEICHENWERT_WINE_CONSOLE="1"),
            preexec_fn=self._child_setup,
            close_fds=True,
        )

    @staticmethod
    def _child_setup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def _read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.drawn += data
        return bool(data)

    def text(self):
        return screen_text(self.drawn)

    def wait_for_text(self, expected):
        deadline = time.monotonic() + TIMEOUT
        while expected not in self.text():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"waited for {expected!r}, the console shows {self.text()!r}")
            self._read_some(min(left, 0.5))

    def wait_for_key_read(self):
        """Waits for the prompt and for Wine's console to take the terminal's keys: it
        switches the terminal's own echo off a little after it has drawn the prompt."""
        self.wait_for_text("Zeichen: ")
        deadline = time.monotonic() + TIMEOUT
        while termios.tcgetattr(self.slave)[3] & termios.ECHO:
            if time.monotonic() > deadline:
                raise AssertionError("Wine's console never took the terminal's keys")
            time.sleep(0.01)

    def type(self, keys):
        os.write(self.master, keys)

    def finish(self):
        """Waits for the end of the run and what it drew; returns the exit code."""
        code = self.process.wait(timeout=TIMEOUT)
        self.stderr = self.process.stderr.read()
        while self._read_some(0.1):
            pass
        return code

    def next_reader_gets(self):
        """What the next reader of the terminal finds there: every byte waiting, read
        without waiting for a line end (a paste cut by a line end would leave one first)."""
        found = termios.tcgetattr(self.slave)
        keys = termios.tcgetattr(self.slave)
        keys[3] &= ~(termios.ICANON | termios.ECHO)
        keys[6][termios.VMIN] = 0
        keys[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, keys)
        try:
            ready, _, _ = select.select([self.slave], [], [], 0.3)
            return os.read(self.slave, 65536) if ready else b""
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, found)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
        os.close(self.master)
        os.close(self.slave)


def run_keys(keys):
    console = WineConsole()
    try:
        console.wait_for_key_read()
        console.type(keys)
        code = console.finish()
        return console, code
    finally:
        console.close()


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
            self.assertNotIn(b"\x1b[2J", console.drawn, "escape sequence reached the terminal")
            self.assertNotIn(b"\x1b]0;", console.drawn, "escape sequence reached the terminal")
        finally:
            console.close()


if __name__ == "__main__":
    support.main()
