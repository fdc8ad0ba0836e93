"""The keyboard path on a terminal: the program runs on a pseudo-terminal that is
its controlling terminal, as in an interactive shell. Standard output is the
terminal too, so everything arrives in UTF-8, and the echo and the report show
control characters as their code-page-850 glyphs."""

import fcntl
import os
import resource
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

import support

TIMEOUT = 20
PROMPT = support.banner() + b"Zeichen: "

# Positions in the list that termios.tcgetattr gives.
IFLAG, OFLAG, CFLAG, LFLAG, ISPEED, OSPEED, CC = range(7)


class Terminal:
    """The program started on a fresh pseudo-terminal; the test types on its master side."""

    def __init__(self, adjust=None, type_ahead=b"", ignore_hangup=False, command=None, stdout=None):
        self.ignore_hangup = ignore_hangup
        self.master, self.slave = os.openpty()
        settings = termios.tcgetattr(self.slave)
        # No newline translation on output: the bytes read are the bytes the program wrote.
        settings[OFLAG] &= ~termios.ONLCR
        if adjust:
            adjust(settings)
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)
        self.before = termios.tcgetattr(self.slave)
        if type_ahead:
            os.write(self.master, type_ahead)
        self.output = b""
        self.process = subprocess.Popen(
            command or support.EMULATOR + [support.PROGRAM],
            stdin=self.slave,
            stdout=self.slave if stdout is None else stdout,
            stderr=subprocess.PIPE,
            preexec_fn=self._child_setup,
            close_fds=True,
        )

    def _child_setup(self):
        if self.ignore_hangup:
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
        # A session of its own with the terminal as controlling terminal, in the foreground.
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # SIGQUIT leaves no core file behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    def settings(self):
        return termios.tcgetattr(self.slave)

    def _read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:
            return False
        self.output += data
        return bool(data)

    def read_until(self, expected):
        deadline = time.monotonic() + TIMEOUT
        while expected not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"waited for {expected!r}, got {self.output!r}")
            self._read_some(min(left, 0.5))

    def wait_for_key_read(self):
        """Waits until the program reads a key: its terminal is non-canonical then."""
        self.read_until(PROMPT)
        deadline = time.monotonic() + TIMEOUT
        while self.settings()[LFLAG] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError("the terminal never went into key-reading mode")
            time.sleep(0.01)

    def type(self, keys):
        os.write(self.master, keys)

    def finish(self):
        """Waits for the end of the run; returns the exit status as subprocess gives it
        (minus the signal number for a process ended by a signal)."""
        code = self.process.wait(timeout=TIMEOUT)
        self.stderr = self.process.stderr.read()
        while self._read_some(0.2):
            pass
        self.after = self.settings()
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()
        os.close(self.master)
        os.close(self.slave)


def run_keys(keys, adjust=None):
    terminal = Terminal(adjust)
    try:
        terminal.wait_for_key_read()
        terminal.type(keys)
        code = terminal.finish()
        return terminal, code
    finally:
        terminal.close()


def expected_run(echo, shown, value):
    return (
        PROMPT
        + echo.encode("utf-8")
        + b"\r\n"
        + f'Das Zeichen "{shown}" hat den ASCII-Wert {value}.\r\n'.encode("utf-8")
    )


# Runs the program as a background job of the terminal's session, the way a shell with
# job control does, and tells when it stops.
BACKGROUND_JOB = """
import os, signal, sys
program = sys.argv[1:]
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.execvp(program[0], program)
os.setpgid(pid, pid)
_, status = os.waitpid(pid, os.WUNTRACED)
print("stopped" if os.WIFSTOPPED(status) else "ended", flush=True)
os.kill(pid, signal.SIGKILL)
os.waitpid(pid, 0)
"""


@unittest.skipIf(support.IS_WINDOWS_BUILD, "the Windows build has no POSIX terminal to run on")
class TerminalTest(support.ProgramTest):
    def test_keys(self):
        # keys typed, echoed character, character of the reported code, reported code
        cases = [
            (b"a", "a", "a", 97),
            (b"\r", "\u266a", "\u266a", 13),  # Enter: 13, shown as its glyph in echo and report
            ("ä".encode(), "ä", "ä", 132),  # 0xE4 echoed as itself, reported as DOS 132 ("ä" in 850)
            ("Ö".encode(), "Ö", "Ö", 153),  # DOS 153 is a control code, shown as "Ö" in 850
            ("€".encode(), "¬", "¬", 172),  # U+20AC: its low byte 0xAC
            ("😀".encode(), "=", "=", 61),  # above U+FFFF: the high surrogate U+D83D, low byte 0x3D
            (b"\x1b[A" + b"x", "x", "x", 120),  # an arrow key is dropped whole
            (b"\x1b[1;5C" + b"k", "k", "k", 107),  # Ctrl+Right, with parameters
            (b"\x1bOP" + b"q", "q", "q", 113),  # F1 as SS3
            (b"\x1b[[A" + b"z", "z", "z", 122),  # F1 on the Linux console
            (b"\x1b[15~" + b"5", "5", "5", 53),  # F5
            (b"\x00" + b"b", "b", "b", 98),  # Ctrl+Space yields no character
            (b"\x1b", "\u2190", "\u2190", 27),  # Escape alone, after a short wait
            (b"\x1bm", "m", "m", 109),  # Alt+m
            (b"\x7f", "\u25d8", "\u25d8", 8),  # Backspace (the terminal's erase key)
            (b"\t", "\u25cb", "\u25cb", 9),
            (b"\x1a", "\u2192", "\u2192", 26),  # Ctrl+Z is a key, not a suspension
            (b"\x1c", "\u221f", "\u221f", 28),  # Ctrl+\ is a key, not a quit
            (b"\x13", "\u203c", "\u203c", 19),  # Ctrl+S is a key, not flow control
            (b"\n", "\u25d9", "\u25d9", 10),  # Ctrl+J
        ]
        for keys, echo, shown, value in cases:
            with self.subTest(keys=keys):
                terminal, code = run_keys(keys)
                what = f"keys {keys!r}"
                self.assertEqual(terminal.output, expected_run(echo, shown, value), f"{what}: terminal output")
                self.assertEqual(code, 0, f"{what}: exit code")
                self.assertEqual(terminal.stderr, b"", f"{what}: stderr")
                self.assertEqual(terminal.after, terminal.before, f"{what}: terminal settings after the run")

    def test_type_ahead_is_taken_first_and_the_rest_stays(self):
        # Echo off before the start, so that the terminal itself echoes none of the keys
        # typed ahead; the program must not take more than the first key.
        def no_echo(settings):
            settings[LFLAG] &= ~termios.ECHO

        terminal = Terminal(no_echo, type_ahead="äbc".encode())
        try:
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("ä", "ä", 132), "terminal output")
            self.assertEqual(code, 0, "exit code")
            # The keys after the first stay in the terminal's buffer for whoever reads next.
            os.set_blocking(terminal.slave, False)
            try:
                rest = os.read(terminal.slave, 100)
            except BlockingIOError:
                rest = b""
            self.assertEqual(rest, b"bc", "keys left in the terminal")
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
        finally:
            terminal.close()

    def test_ctrl_c_at_the_prompt_ends_by_sigint_and_restores_the_terminal(self):
        terminal = Terminal()
        try:
            terminal.wait_for_key_read()
            terminal.type(b"\x03")
            code = terminal.finish()
            self.assertEqual(code, -signal.SIGINT, "exit status")
            self.assertEqual(terminal.output, PROMPT, "terminal output")
            self.assertEqual(terminal.stderr, b"", "stderr")
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
        finally:
            terminal.close()

    def test_signals_at_the_prompt_end_the_process_and_restore_the_terminal(self):
        for sent in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT):
            name = sent.name
            with self.subTest(signal=name):
                terminal = Terminal()
                try:
                    terminal.wait_for_key_read()
                    terminal.process.send_signal(sent)
                    code = terminal.finish()
                    self.assertEqual(code, -sent, f"{name}: exit status")
                    self.assertEqual(terminal.output, PROMPT, f"{name}: terminal output")
                    self.assertEqual(terminal.after, terminal.before, f"{name}: terminal settings after the run")
                finally:
                    terminal.close()

    def test_start_up_switches_processed_input_on(self):
        def signal_keys_off(settings):
            settings[LFLAG] &= ~termios.ISIG

        terminal = Terminal(signal_keys_off)
        try:
            terminal.wait_for_key_read()
            self.assertEqual(bool(terminal.settings()[LFLAG] & termios.ISIG), True, "signal keys while reading")
            terminal.type(b"\x03")
            code = terminal.finish()
            self.assertEqual(code, -signal.SIGINT, "exit status")
            # The start-up's setting stays after the end; everything else is as it was.
            expected = list(terminal.before)
            expected[LFLAG] |= termios.ISIG
            self.assertEqual(terminal.after, expected, "terminal settings after the run")
        finally:
            terminal.close()

    def test_beep_sounds_on_the_controlling_terminal(self):
        # Standard output is a full device, so the first line fails and the driver's report
        # beeps before it fails too. The beep reaches the terminal although standard
        # output is elsewhere.
        with open("/dev/full", "wb") as full:
            terminal = Terminal(stdout=full)
        try:
            code = terminal.finish()
            self.assertEqual(terminal.output, b"\a", "terminal output")
            self.assertEqual(code, 1, "exit code")
            self.assertEqual(b"E/A-Fehler 28." in terminal.stderr, True, f"stderr {terminal.stderr!r}")
        finally:
            terminal.close()

    def test_background_job_leaves_the_signal_keys_alone_until_it_reads(self):
        # Changing the terminal from the background would stop the job at start-up; the
        # job goes on to its prompt and stops only when it needs the keyboard.
        def signal_keys_off(settings):
            settings[LFLAG] &= ~termios.ISIG

        command = [sys.executable, "-c", BACKGROUND_JOB] + support.EMULATOR + [support.PROGRAM]
        terminal = Terminal(signal_keys_off, command=command)
        try:
            terminal.read_until(PROMPT + b"stopped\n")
            terminal.finish()
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
        finally:
            terminal.close()

    def test_hang_up_with_sighup_ignored_ends_the_run(self):
        # The terminal goes away while the program waits for a key, and SIGHUP does not
        # end it: the read finds the end of the terminal's input and the run ends with
        # the runtime's report, neither waiting on nor spinning.
        terminal = Terminal(ignore_hangup=True)
        try:
            terminal.wait_for_key_read()
            os.close(terminal.master)
            terminal.master = os.open(os.devnull, os.O_RDONLY)
            code = terminal.process.wait(timeout=TIMEOUT)
            stderr = terminal.process.stderr.read()
            self.assertEqual(code, 1, "exit code")
            self.assertEqual(stderr.startswith(b"Exception EInOutError in Modul "), True, f"stderr {stderr!r}")
        finally:
            terminal.close()


if __name__ == "__main__":
    support.main()
