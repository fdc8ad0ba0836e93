"""The Windows build on a console end to end: the program under Wine with a
pseudo-terminal on its standard streams, on which Wine makes a console. Wine's
console turns the bytes typed on the terminal into key records (an escape sequence
into one key without a character) and draws on the terminal, with escape sequences
of its own, the text that the program gives it; the test types on the master side
and reads the text drawn. Records that Wine's console never makes from a terminal's
bytes (an Alt code, a dead key, Shift presses in a paste, mouse, focus and menu
records) a helper on the same console writes into it before the program reads
(tests/e2e/inject.cpp).

Wine's console differs from Windows in details that are not asserted here: it
gives Escape the character 0, Ctrl+C ends the program with 0, it keeps the
console's virtual-terminal input mode but delivers an arrow key alike whatever
the mode (never as ESC [ A), and it takes paths longer than 260 characters
without the prefix \\?\ (test_file_lookup finds such a file on every target).
The unit tests show those with the fake console and the long-path rule."""

import os
import re
import select
import shutil
import termios
import time
import unittest

import support
import terminal_support

# The launcher that starts the program as a desktop shell does (tests/e2e/launcher.cpp).
LAUNCHER = os.environ.get("ZEICHENWERT_LAUNCHER")
# The helper that puts input records into the console (tests/e2e/inject.cpp).
INJECT = os.environ.get("ZEICHENWERT_INJECT")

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
    """The program under Wine on a fresh pseudo-terminal, its controlling terminal;
    started through launcher (tests/e2e/launcher.cpp, given launcher_args) when one
    is given. Given records (arguments of tests/e2e/inject.cpp), Wine's cmd puts them
    into the console, runs the program on it and then shows what the program left in
    the console's input, on a line "left [...]"."""

    def __init__(self, args=(), launcher=None, launcher_args=(), records=None):
        if launcher:
            command = [windows_path(launcher), *launcher_args, windows_path(support.PROGRAM), *args]
        elif records is not None:
            # One console for the three: separate Wine processes get one each.
            inject = windows_path(INJECT)
            program = " ".join([windows_path(support.PROGRAM), *args])
            command = ["cmd", "/c", f"{inject} {' '.join(records)} & {program} & {inject} --left"]
        else:
            command = [support.PROGRAM, *args]
        super().__init__(
            command=support.EMULATOR + command,
            env=dict(os.environ, ZEICHENWERT_WINE_CONSOLE="1"),
            window=(30, 120),  # wide enough that no line of the program wraps
        )

    def text(self):
        return screen_text(self.output)

    def lines(self):
        return self.text().split("\n")

    def report_lines(self):
        """The prompt line and the report line after it."""
        lines = self.lines()
        prompt = next((i for i, line in enumerate(lines) if line.startswith("Zeichen: ")), None)
        if prompt is None:
            raise AssertionError(f"no prompt line in {lines!r}")
        return lines[prompt : prompt + 2]

    def wait_for_text(self, expected):
        self.read_while(lambda: expected not in self.text(),
                        lambda: f"waited for {expected!r}, the console shows {self.text()!r}")

    def wait_for_key_read(self):
        """Waits for the prompt and for Wine's console to take the terminal's keys: it
        switches the terminal's own echo off a little after it has drawn the prompt."""
        self.wait_for_text("Zeichen: ")
        self.wait_for_console_keys()

    def wait_for_console_keys(self):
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


def windows_path(path):
    """A path of this machine as Wine's programs name it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


PAUSE = "Weiter mit einer beliebigen Taste . . ."
VIRTUAL_TERMINAL_INPUT = 0x200


def run_keys(keys):
    return terminal_support.type_keys(WineConsole(), keys)


@unittest.skipUnless(support.IS_WINDOWS_BUILD, "only the Windows build reads console key records")
class WineConsoleTest(support.ProgramTest):
    def test_keys(self):
        # The same prompt and report lines as on a POSIX terminal, symbols included.
        for keys, echo, shown, value in terminal_support.KEYS_SHOWN_ALIKE:
            with self.subTest(keys=keys):
                console, code = run_keys(keys)
                self.assertIn(support.banner().decode("cp1252").split("\r\n")[1], console.lines(), "banner")
                self.assertEqual(console.report_lines(), terminal_support.expected_lines(echo, shown, value))
                self.assertNotIn(PAUSE, console.text(), "started from a terminal: no pause")
                self.assertEqual(code, 0, "exit code")
                self.assertEqual(console.stderr, b"", "stderr")

    def test_keys_without_a_character_are_passed_over(self):
        for keys, value in ((b"\x1b[15~b", 98), (b"\x1b[Ax", 120)):  # F5, an arrow
            with self.subTest(keys=keys):
                console, code = run_keys(keys)
                self.assertIn(terminal_support.expected_lines(chr(value), chr(value), value)[1], console.lines())
                self.assertEqual(code, 0, "exit code")

    @unittest.skipUnless(INJECT, "ZEICHENWERT_INJECT names no helper")
    def test_key_records_as_consoles_send_them(self):
        # The records a real console makes, put into Wine's console before the program
        # reads: it takes the first key with a character and discards what follows,
        # so the next reader finds nothing. Hexadecimal: virtual-key code, =character,
        # @control-key state (2 left Alt, 0x10 Shift, 0x20 Num Lock).
        def numpad(digits):
            return [f"{sign}{0x60 + int(digit):x}@22" for digit in digits for sign in "+-"]

        def paste(text):
            records = []
            for char in text:
                key = f"{ord(char.upper()):x}={ord(char):x}"
                if char.isupper():
                    records += ["+10@10", f"+{key}@10", f"-{key}@10", "-10"]
                else:
                    records += [f"+{key}", f"-{key}"]
            return records

        for name, records, echo, shown, value in (
            ("Alt+0196: numeric-keypad keys without a character, the letter on the release of Alt",
             ["+12@22", *numpad("0196"), "-12=c4@20"], "Ä", "Ä", 142),
            ("a dead key (^ on a German keyboard) without a character, then the letter it makes",
             ["+dc", "-dc", "+45=ea", "-45=ea"], "ê", "ê", 234),
            ("a paste, with Shift pressed and released around its capitals",
             paste("Hallo Welt"), "H", "H", 72),
            ("mouse, focus and menu records before the key",
             ["mouse", "focus", "menu", "+41=61", "-41=61"], "a", "a", 97),
        ):
            with self.subTest(name):
                console = WineConsole(records=records)
                try:
                    console.finish()
                    self.assertEqual(console.report_lines(), terminal_support.expected_lines(echo, shown, value))
                    self.assertIn("left []", console.lines(), "input left for the next reader")
                finally:
                    console.close()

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

    def test_escape_sequences_and_c1_characters_in_a_name_are_shown_not_obeyed(self):
        # The blank has Wine quote the argument: control characters separate arguments
        # on a Windows command line.
        console = WineConsole(["x \x1b[2J\x1b]0;TITEL\x07\x7f\u0084\u009b.txt"])
        try:
            code = console.finish()
            self.assertEqual(code, 0, "exit code")
            # BEL rings, and so draws nothing.
            self.assertIn('Die Indatei "x \u2190[2J\u2190]0;TITEL\u2302\u00e4\u00f8.txt" existiert nicht!', console.lines())
            self.assertNotIn(b"\x1b[2J", console.output, "escape sequence reached the terminal")
            self.assertNotIn(b"\x1b]0;", console.output, "escape sequence reached the terminal")
        finally:
            console.close()

    @staticmethod
    def launcher(directory, name):
        """The tests' launcher, copied to directory under name."""
        path = os.path.join(directory, name)
        shutil.copy(LAUNCHER, path)
        return path

    def assert_waits_for_a_key(self, console):
        console.wait_for_text(PAUSE)
        console.wait_for_console_keys()
        time.sleep(0.3)
        self.assertIsNone(console.process.poll(), f"ended without waiting: {console.text()!r}")
        console.type(b"x")
        return console.finish()

    @unittest.skipUnless(LAUNCHER, "ZEICHENWERT_LAUNCHER names no launcher")
    def test_started_from_explorer_the_answer_waits_for_a_key(self):
        with support.temp_dir() as d:
            explorer = self.launcher(d, "explorer.exe")
            # A double-click: the key, the report, then the pause.
            console = WineConsole(launcher=explorer)
            try:
                console.wait_for_key_read()
                console.type("ä".encode())
                code = self.assert_waits_for_a_key(console)
                lines = console.lines()
                self.assertIn("Starter explorer.exe", lines, "the launcher ran, not Wine's own explorer.exe")
                self.assertEqual(lines[-4:], terminal_support.expected_lines("ä", "ä", 132) + [PAUSE, ""])
                self.assertEqual(code, 0, "exit code")
            finally:
                console.close()
            # A file dropped on the program. (That keys typed before the pause are
            # discarded only the unit tests show: Wine's console takes the terminal's
            # keys at its own pace, so a key typed ahead may arrive after the discard.)
            with open(os.path.join(d, "brief.txt"), "wb") as f:
                f.write(b"Hallo")
            console = WineConsole([windows_path(os.path.join(d, "brief.txt")), "2"], launcher=explorer)
            try:
                code = self.assert_waits_for_a_key(console)
                self.assertEqual(console.lines()[-3:],
                                 ['Das Zeichen "a" an Position 2 hat den ASCII-Wert 97.', PAUSE, ""])
                self.assertEqual(code, 0, "exit code")
            finally:
                console.close()

    @unittest.skipUnless(LAUNCHER, "ZEICHENWERT_LAUNCHER names no launcher")
    def test_started_from_another_program_virtual_terminal_input_is_off_for_the_wait(self):
        # The launcher leaves virtual-terminal input on, as programs do, and shows the
        # console's input modes while the program runs: as found, without the bit for
        # the wait, then as found again, after a key and after Ctrl+C, where the
        # program's control handler puts it back before the process ends. Started so,
        # the run ends without a pause.
        for key, report in ((b"a", True), (b"\x03", False)):
            with self.subTest(key=key), support.temp_dir() as d:
                console = WineConsole(launcher=self.launcher(d, "starter.exe"), launcher_args=["--vt-input"])
                try:
                    console.wait_for_key_read()
                    time.sleep(0.1)  # the launcher looks at the mode every 5 ms
                    console.type(key)
                    code = console.finish()
                    if report:  # Wine's status after Ctrl+C is not Windows'
                        self.assertEqual(code, 0, "exit code")
                    # After Ctrl+C the launcher's line follows the prompt.
                    modes = re.search(r"input modes ([0-9a-f ]+)\n$", console.text())
                    self.assertIsNotNone(modes, console.text())
                    found, *others = [int(mode, 16) for mode in modes.group(1).split()]
                    self.assertTrue(found & VIRTUAL_TERMINAL_INPUT, f"found {found:x}")
                    self.assertEqual(others, [found & ~VIRTUAL_TERMINAL_INPUT, found])
                    self.assertEqual("Das Zeichen" in console.text(), report, console.text())
                    self.assertIn("Starter starter.exe", console.lines(), "the launcher ran")
                    self.assertNotIn(PAUSE, console.text())
                finally:
                    console.close()


if __name__ == "__main__":
    support.main()
