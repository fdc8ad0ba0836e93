"""What the terminal tests share: the program started on a fresh pseudo-terminal that
is its controlling terminal, as in an interactive shell, with the test typing on the
master side; the prompt and the report as the terminal shows them; what the next
reader of the terminal finds."""

import fcntl
import os
import resource
import select
import signal
import struct
import subprocess
import termios
import time

import support

TIMEOUT = 20
PROMPT = support.banner() + b"Zeichen: "

# What the program writes to its terminal around the wait for a key: bracketed paste
# asked for, and switched off again.
PASTE_ON = b"\x1b[?2004h"
PASTE_OFF = b"\x1b[?2004l"
# How a terminal asked for bracketed paste marks a paste.
PASTE_START = b"\x1b[200~"
PASTE_END = b"\x1b[201~"

# Positions in the list that termios.tcgetattr gives.
IFLAG, OFLAG, CFLAG, LFLAG, ISPEED, OSPEED, CC = range(7)


def wait_until(condition, failure):
    """Polls condition until it holds; AssertionError(failure) after TIMEOUT."""
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(failure)
        time.sleep(0.005)


class Terminal:
    """The program started on a fresh pseudo-terminal; the test types on its master side."""

    def __init__(self, adjust=None, type_ahead=b"", ignore_hangup=False, command=None, stdout=None,
                 pass_fds=(), env=None, stderr_to_terminal=False, window=None, cwd=None, nonblocking=False):
        self.ignore_hangup = ignore_hangup
        self.master, self.slave = os.openpty()
        settings = termios.tcgetattr(self.slave)
        # No newline translation on output: the bytes read are the bytes the program wrote.
        settings[OFLAG] &= ~termios.ONLCR
        if adjust:
            adjust(settings)
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)
        if window:
            rows, columns = window
            fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.before = termios.tcgetattr(self.slave)
        if type_ahead:
            os.write(self.master, type_ahead)
        if nonblocking:
            # Set on the terminal's open file, which the program's standard streams share.
            fcntl.fcntl(self.slave, fcntl.F_SETFL, fcntl.fcntl(self.slave, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.status_flags = fcntl.fcntl(self.slave, fcntl.F_GETFL)
        # A terminal that knows bracketed paste, unless the test says otherwise.
        if env is None:
            env = dict(os.environ, TERM="xterm")
        self.written = b""
        self.process = subprocess.Popen(
            command or support.EMULATOR + [support.PROGRAM],
            stdin=self.slave,
            stdout=self.slave if stdout is None else stdout,
            stderr=self.slave if stderr_to_terminal else subprocess.PIPE,
            preexec_fn=self._child_setup,
            close_fds=True,
            pass_fds=pass_fds,
            env=env,
            cwd=cwd,
        )

    def _child_setup(self):
        if self.ignore_hangup:
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
        # A session of its own with the terminal as controlling terminal, in the foreground.
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # SIGQUIT leaves no core file behind.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    @property
    def output(self):
        """What the program wrote to the terminal, without the bracketed-paste switches."""
        return self.written.replace(PASTE_ON, b"").replace(PASTE_OFF, b"")

    def paste_mode(self):
        """Whether bracketed paste is on after what the terminal has been sent so far."""
        return self.written.rfind(PASTE_ON) > self.written.rfind(PASTE_OFF)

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
        self.written += data
        return bool(data)

    def read_while(self, waiting, failure):
        """Reads the terminal's output as long as waiting() holds; AssertionError with
        failure() after TIMEOUT."""
        deadline = time.monotonic() + TIMEOUT
        while waiting():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(failure())
            self._read_some(min(left, 0.5))

    def read_until(self, expected, count=1):
        """Reads the terminal's output until expected has come count times."""
        self.read_while(lambda: self.output.count(expected) < count,
                        lambda: f"waited for {expected!r}, got {self.output!r}")

    def wait_for_key_read(self):
        """Waits until the program reads a key: its terminal is non-canonical then."""
        self.read_until(PROMPT)
        wait_until(lambda: not self.settings()[LFLAG] & termios.ICANON,
                   "the terminal never went into key-reading mode")

    def wait_for_paste_mode(self, on=True):
        """Reads the terminal's output until bracketed paste is on (or off)."""
        self.read_while(lambda: self.paste_mode() != on,
                        lambda: f"bracketed paste never {'on' if on else 'off'}: {self.written!r}")

    def type(self, keys):
        os.write(self.master, keys)

    def type_in_pieces(self, keys, size, gap, pause_at=None, pause=0.0):
        """Types keys in pieces of size bytes, gap seconds apart, as a terminal delivers a
        paste; once the piece at offset pause_at has gone, waits pause seconds more."""
        for start in range(0, len(keys), size):
            self.type(keys[start:start + size])
            time.sleep(pause if start == pause_at else gap)

    def finish(self):
        """Waits for the end of the run; returns the exit status as subprocess gives it
        (minus the signal number for a process ended by a signal). A run that leaves
        bracketed paste on fails the test: every way out switches it off."""
        code = self.process.wait(timeout=TIMEOUT)
        self.stderr = self.process.stderr.read() if self.process.stderr else b""
        while self._read_some(0.2):
            pass
        self.after = self.settings()
        if self.paste_mode():
            raise AssertionError(f"bracketed paste left on: {self.written!r}")
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.process.stderr:
            self.process.stderr.close()
        os.close(self.master)
        os.close(self.slave)


def type_keys(terminal, keys):
    """Types keys once the program on terminal waits for a key, lets the run end and
    returns terminal and the exit status."""
    try:
        terminal.wait_for_key_read()
        terminal.type(keys)
        code = terminal.finish()
        return terminal, code
    finally:
        terminal.close()


def run_keys(keys, adjust=None):
    return type_keys(Terminal(adjust), keys)


# Keys whose prompt and report lines are the same on a POSIX terminal and on a
# Windows console, whatever its code page: keys typed on the terminal, echoed
# character, character of the reported code (code page 850's symbol for a control
# code), reported code.
KEYS_SHOWN_ALIKE = [
    (b"a", "a", "a", 97),
    ("ä".encode(), "ä", "ä", 132),  # 0xE4 echoed as itself, reported as DOS 132 ("ä" in 850)
    ("ß".encode(), "ß", "á", 225),
    (b"\r", "\u266a", "\u266a", 13),  # Enter: its glyph in echo and report, no line end
    (b"\x01", "\u263a", "\u263a", 1),  # Ctrl+A
]


def expected_lines(echo, shown, value):
    """The prompt line and the report line as a terminal or a console shows them."""
    return [f"Zeichen: {echo}", f'Das Zeichen "{shown}" hat den ASCII-Wert {value}.']


def expected_run(echo, shown, value):
    return (
        PROMPT
        + echo.encode("utf-8")
        + b"\r\n"
        + f'Das Zeichen "{shown}" hat den ASCII-Wert {value}.\r\n'.encode("utf-8")
    )


# The next program that reads the terminal, as a shell reads a key: one byte in
# non-canonical mode, waiting a little. A canonical read would not see a lone CR
# that arrived while the program had CR translation off.
NEXT_READER = 'read -r -s -n 1 -t 0.3 key; printf %s "$key"'


def next_reader_gets(terminal):
    """What the next reader of the terminal finds there once the program has ended."""
    completed = subprocess.run(
        ["bash", "-c", NEXT_READER], stdin=terminal.slave, stdout=subprocess.PIPE, timeout=TIMEOUT
    )
    return completed.stdout
