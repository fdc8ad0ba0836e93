"""The keyboard path on a terminal: the program runs on a pseudo-terminal that is
its controlling terminal, as in an interactive shell. Standard output is the
terminal too, so everything arrives in UTF-8, and the echo and the report show
control characters as their code-page-850 glyphs."""

import fcntl
import os
import signal
import sys
import tempfile
import termios
import time
import unittest

import support
import terminal_support
from terminal_support import (LFLAG, PASTE_END, PASTE_OFF, PASTE_ON, PASTE_START, PROMPT, TIMEOUT,
                              Terminal, expected_run, next_reader_gets, run_keys, wait_until)

# Runs the program as a background job of the terminal's session, the way a shell with
# job control does, and tells when it stops.
BACKGROUND_JOB = """
import os, signal, sys
program = sys.argv[1:]
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.execvp(program[0], program)
try:
    os.setpgid(pid, pid)
except PermissionError:
    pass  # the job has already called exec, in the group it made itself
_, status = os.waitpid(pid, os.WUNTRACED)
print("stopped" if os.WIFSTOPPED(status) else "ended", flush=True)
os.kill(pid, signal.SIGKILL)
os.waitpid(pid, 0)
"""


@unittest.skipIf(support.IS_WINDOWS_BUILD, "the Windows build has no POSIX terminal to run on")
class TerminalTest(support.ProgramTest):
    def test_keys(self):
        # keys typed, echoed character, character of the reported code, reported code.
        # The whole key table, every escape sequence included, is the key decoder's
        # unit test (text/key_decoder_test.cpp); here what the terminal adds.
        cases = terminal_support.KEYS_SHOWN_ALIKE + [
            ("Ö".encode(), "Ö", "Ö", 153),  # DOS 153 is a control code, shown as "Ö" in 850
            ("€".encode(), "¬", "¬", 172),  # U+20AC: its low byte 0xAC
            ("😀".encode(), "=", "=", 61),  # above U+FFFF: the high surrogate U+D83D, low byte 0x3D
            (b"\x1b[A" + b"x", "x", "x", 120),  # an arrow key is dropped whole
            (b"\x1b[?1;2c" + b"x", "x", "x", 120),  # a late terminal reply is no "?"
            (b"\x1ba", "a", "a", 97),  # Alt+a
            (b"\x00" + b"b", "b", "b", 98),  # Ctrl+Space yields no character
            (b"\x1b", "\u2190", "\u2190", 27),  # Escape alone, after a short wait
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

    def test_type_ahead_is_taken_first_and_the_rest_is_discarded(self):
        # Echo off before the start, so that the terminal itself echoes none of the keys
        # typed ahead; the program takes the first key and discards the rest.
        def no_echo(settings):
            settings[LFLAG] &= ~termios.ECHO

        terminal = Terminal(no_echo, type_ahead="äbc".encode())
        try:
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("ä", "ä", 132), "terminal output")
            self.assertEqual(code, 0, "exit code")
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
            self.assertEqual(next_reader_gets(terminal), b"", "keys left in the terminal")
        finally:
            terminal.close()

    def test_a_paste_never_reaches_the_next_reader(self):
        terminal = Terminal()
        try:
            terminal.wait_for_key_read()
            terminal.type(b"aecho PASTED\r")
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("a", "a", 97), "terminal output")
            self.assertEqual(code, 0, "exit code")
            self.assertEqual(next_reader_gets(terminal), b"", "left in the terminal")
            # A key typed after the run is the next reader's.
            terminal.type(b"x")
            self.assertEqual(next_reader_gets(terminal), b"x", "typed after the run")
        finally:
            terminal.close()

    def test_a_long_paste_arriving_in_pieces_never_reaches_the_next_reader(self):
        # 10 KiB in pieces of 512 bytes, 5 ms apart, as terminal emulators and tmux
        # deliver a long paste; its last line a command for the shell.
        paste = b"a" + b"p" * (10 * 1024 - 13) + b"\recho LEAKED\r"
        terminal = Terminal()
        try:
            terminal.wait_for_key_read()
            terminal.type_in_pieces(paste, 512, 0.005)
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("a", "a", 97), "terminal output")
            self.assertEqual(code, 0, "exit code")
            self.assertEqual(next_reader_gets(terminal), b"", "left in the terminal")
        finally:
            terminal.close()

    def test_a_terminal_left_non_blocking_is_waited_on_and_left_so(self):
        # The terminal's open file is non-blocking before the start, as a crashed
        # program can leave it, and its output is stopped (Ctrl+S): the first write
        # waits until Ctrl+Q, the key read waits for the key.
        terminal = Terminal(type_ahead=b"\x13", nonblocking=True)
        try:
            time.sleep(0.3)
            terminal._read_some(0.1)
            self.assertEqual((terminal.output, terminal.process.poll()), (b"", None), "output while stopped")
            terminal.type(b"\x11")
            terminal.wait_for_key_read()
            time.sleep(0.2)
            self.assertEqual(terminal.process.poll(), None, "the key is waited for")
            terminal.type(b"a")
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("a", "a", 97), "terminal output")
            self.assertEqual((code, terminal.stderr), (0, b""), "exit code and stderr")
            self.assertEqual(fcntl.fcntl(terminal.slave, fcntl.F_GETFL), terminal.status_flags,
                             "the terminal's file status after the run")
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
        finally:
            terminal.close()

    def marked_paste_run(self, paste, deliver):
        """A paste that the terminal marks, delivered by deliver(terminal, keys) once the
        program waits for a key and has asked for bracketed paste: the first character
        is the key, nothing of the paste is echoed, and nothing reaches the next reader."""
        terminal = Terminal()
        try:
            terminal.wait_for_key_read()
            terminal.wait_for_paste_mode()
            deliver(terminal, PASTE_START + paste + PASTE_END)
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("a", "a", 97), "terminal output")
            self.assertEqual((code, terminal.stderr), (0, b""), "exit code and stderr")
            self.assertEqual(next_reader_gets(terminal), b"", "left in the terminal")
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
            return terminal
        finally:
            terminal.close()

    def test_a_marked_paste_that_pauses_never_reaches_the_next_reader(self):
        # 10 KiB in pieces of 512 bytes 5 ms apart, with a pause of 150 ms in the middle,
        # as a multiplexer delivers it; its lines commands for the shell.
        paste = b"a" + (b"echo LEAKED\r" * 800)[:10 * 1024 - 1]
        self.marked_paste_run(paste, lambda terminal, keys: terminal.type_in_pieces(
            keys, 512, 0.005, pause_at=5 * 1024, pause=0.15))

    def test_a_marked_paste_ending_in_a_part_of_a_sequence_ends_at_its_end_mark(self):
        # The paste's text ends in ESC, or in what begins the end mark: the end mark
        # still ends the discarding, and with it the run, not 30 seconds later (the
        # wait for the end gives up long before).
        for tail in (b"\x1b", b"\x1b[20", b"\x1b[201"):
            with self.subTest(tail=tail):
                self.marked_paste_run(b"a" + tail, lambda terminal, keys: terminal.type(keys))

    def test_a_marked_paste_over_a_slow_line_is_answered_before_it_ends(self):
        # 2 s of pieces of 16 bytes 20 ms apart, as over a slow line. The report comes
        # while the paste still arrives; the terminal echoes none of it meanwhile.
        paste = b"a" + b"echo LEAKED\r" * 120
        report = b'Das Zeichen "a" hat den ASCII-Wert 97.\r\n'

        def deliver(terminal, keys):
            half = len(keys) // 2
            terminal.type_in_pieces(keys[:half], 16, 0.02)
            terminal.read_until(report)
            self.assertEqual(terminal.process.poll(), None, "the run ended before the paste")
            self.assertEqual(terminal.settings()[LFLAG] & termios.ECHO, 0, "echo while the paste arrives")
            terminal.type_in_pieces(keys[half:], 16, 0.02)

        self.marked_paste_run(paste, deliver)

    def test_bracketed_paste_goes_to_the_terminal_only_and_only_when_it_knows_it(self):
        environment = dict(os.environ)
        environment.pop("TERM", None)
        cases = [
            # what, environment, standard output to a file, whether it is asked for
            ("TERM=xterm, output to a file", dict(environment, TERM="xterm"), True, True),
            ("TERM=dumb", dict(environment, TERM="dumb"), False, False),
            ("TERM unset", environment, False, False),
            ("TERM unset, output to a file", environment, True, False),
        ]
        for what, env, to_file, asked in cases:
            with self.subTest(what), tempfile.TemporaryFile() as out:
                terminal = Terminal(env=env, stdout=out if to_file else None)
                try:
                    if to_file:
                        wait_until(lambda: not terminal.settings()[LFLAG] & termios.ICANON,
                                   "the terminal never went into key-reading mode")
                    else:
                        terminal.wait_for_key_read()
                    if asked:
                        terminal.wait_for_paste_mode()
                    terminal.type(b"a")
                    self.assertEqual(terminal.finish(), 0, "exit code")
                    out.seek(0)
                    written = out.read()
                finally:
                    terminal.close()
                self.assertEqual(terminal.written.count(PASTE_ON), int(asked), "switches on the terminal")
                self.assertEqual(terminal.written.count(PASTE_OFF), int(asked), "switches on the terminal")
                if to_file:
                    self.assertEqual(written, expected_run("a", "a", 97), "the redirected output")
                    self.assertEqual(terminal.output, b"", "the terminal's output")

    def test_escape_sequences_in_a_name_are_shown_not_obeyed(self):
        # A missing file whose name would clear the screen and set the window title,
        # with an 8-bit CSI (U+009B) and DEL too. On the terminal the controls are
        # symbols, but BEL, which rings as on the console; redirected, the bytes stay.
        name = b"x\x1b[2J\x1b]0;TITEL\x07\xc2\x9b1m\x7f.txt"

        def missing(written, beep=b""):
            return support.banner() + beep + b'Die Indatei "' + written + b'" existiert nicht!\r\n'

        terminal = Terminal(command=support.EMULATOR + [support.PROGRAM, name])
        try:
            code = terminal.finish()
            self.assertEqual(code, 0, "exit code")
            shown = "x\u2190[2J\u2190]0;TITEL\x07\u00f81m\u2302.txt".encode()
            # The beep goes to the terminal too.
            self.assertEqual(terminal.output, missing(shown, beep=b"\a"), "terminal output")
        finally:
            terminal.close()
        cases = [("C", b"x\x1b[2J\x1b]0;TITEL\x07?1m\x7f.txt"), ("C.UTF-8", name)]
        for locale, written in cases:
            with self.subTest(redirected=locale):
                if locale != "C" and support.NO_UTF8_LOCALE:
                    self.skipTest("a big-endian C library under qemu-user cannot read this machine's locales")
                self.assertEqual(support.run(name, locale=locale).stdout, missing(written), "redirected output")

    def test_a_names_bytes_show_as_the_locales_characters(self):
        # A missing file's name with bytes that are not UTF-8: a terminal gets UTF-8,
        # where they are the characters of the locale's character set, Windows-1252's
        # (0x9B a control code, shown as its symbol), or under UTF-8 none (U+FFFD).
        name = b"M\xe4rz\x9b\xff.txt"
        for locale, shown in (("C.UTF-8", "M\ufffdrz\ufffd\ufffd.txt"), (support.LATIN1_LOCALE, "M\u00e4rz\u00f8\u00ff.txt"),
                              ("C", "M\u00e4rz\u00f8\u00ff.txt")):
            with self.subTest(locale=locale):
                support.skip_unless_locale_readable(self, locale)
                terminal = Terminal(command=support.EMULATOR + [support.PROGRAM, name],
                                    env=dict(os.environ, TERM="xterm", LC_ALL=locale))
                try:
                    self.assertEqual(terminal.finish(), 0, "exit code")
                    self.assertEqual(terminal.output, support.banner() + b'\aDie Indatei "' + shown.encode()
                                     + b'" existiert nicht!\r\n', "terminal output")
                finally:
                    terminal.close()

    def test_bytes_of_one_key_arriving_apart_make_one_key(self):
        # A slow link: the two bytes of "ä" 300 ms apart.
        terminal = Terminal()
        try:
            terminal.wait_for_key_read()
            terminal.type("ä".encode()[:1])
            time.sleep(0.3)
            terminal.type("ä".encode()[1:])
            code = terminal.finish()
            self.assertEqual(terminal.output, expected_run("ä", "ä", 132), "terminal output")
            self.assertEqual(code, 0, "exit code")
            self.assertEqual(next_reader_gets(terminal), b"", "left in the terminal")
        finally:
            terminal.close()

    def test_ctrl_c_at_the_prompt_ends_by_sigint_and_restores_the_terminal(self):
        terminal = Terminal()
        try:
            terminal.wait_for_key_read()
            terminal.wait_for_paste_mode()
            terminal.type(b"\x03")
            # finish() sees bracketed paste off, too.
            code = terminal.finish()
            self.assertEqual(code, -signal.SIGINT, "exit status")
            self.assertEqual(terminal.output, PROMPT, "terminal output")
            self.assertEqual(terminal.stderr, b"", "stderr")
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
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
            # The signal puts back the settings found, signal keys off.
            self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
        finally:
            terminal.close()

    def test_every_run_leaves_the_terminal_as_found(self):
        # stty -isig before the run; the start-up switches the signal keys on, and the
        # end of the run, whichever way it goes, puts back the settings found.
        def signal_keys_off(settings):
            settings[LFLAG] &= ~termios.ISIG

        with tempfile.TemporaryDirectory() as folder:
            text_file = os.path.join(folder, "datei.txt")
            with open(text_file, "wb") as f:
                f.write(b"abc\r\n")
            cases = [
                ("key", [], b"a"),
                ("file lookup", [text_file, "2"], b""),
                ("missing file", [os.path.join(folder, "fehlt.txt"), "2"], b""),
                ("help", ["/?"], b""),
            ]
            for what, args, keys in cases:
                with self.subTest(what):
                    terminal = Terminal(signal_keys_off, command=support.EMULATOR + [support.PROGRAM] + args)
                    try:
                        if keys:
                            terminal.wait_for_key_read()
                            terminal.type(keys)
                        terminal.finish()
                        self.assertEqual(terminal.after, terminal.before, "terminal settings after the run")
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
            self.assertEqual(b"E/A-Fehler 112." in terminal.stderr, True, f"stderr {terminal.stderr!r}")
        finally:
            terminal.close()

    def test_a_background_job_never_beeps_on_the_terminal(self):
        # The unknown switch's beep: in the foreground on the terminal, from the
        # background nowhere, although the help text reaches the terminal.
        command = [sys.executable, "-c", BACKGROUND_JOB] + support.EMULATOR + [support.PROGRAM, "/x"]
        terminal = Terminal(command=command)
        try:
            terminal.read_until(b'Der Parameter "/X" existiert nicht!\r\nended\n')
            terminal.finish()
            self.assertEqual(terminal.output.count(b"\a"), 0, f"terminal output {terminal.output!r}")
        finally:
            terminal.close()
        terminal = Terminal(command=support.EMULATOR + [support.PROGRAM, "/x"])
        try:
            self.assertEqual(terminal.finish(), 0, "exit code in the foreground")
            self.assertEqual(terminal.output.count(b"\a"), 1, f"terminal output {terminal.output!r}")
        finally:
            terminal.close()

    def test_a_run_that_reads_no_key_leaves_settings_made_meanwhile(self):
        # zeichenwert datei.txt 5 | less: the pager sets the terminal raw while the
        # program runs. The program changed nothing and puts nothing back at its end.
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "datei.txt")
            os.mkfifo(fifo)
            terminal = Terminal(command=support.EMULATOR + [support.PROGRAM, fifo, "5"])
            try:
                # After the banner the program waits for a writer of its file.
                terminal.read_until(support.banner())
                raw = terminal.settings()
                raw[LFLAG] &= ~(termios.ICANON | termios.ECHO | termios.ISIG)
                termios.tcsetattr(terminal.slave, termios.TCSANOW, raw)
                raw = terminal.settings()
                with open(fifo, "wb") as writer:
                    writer.write(b"Hallo")
                self.assertEqual(terminal.finish(), 0, "exit code")
                self.assertEqual(terminal.output, support.banner() + b'Das Zeichen "o" an Position 5 hat den '
                                 b'ASCII-Wert 111.\r\n', "terminal output")
                self.assertEqual(terminal.after, raw, "terminal settings after the run")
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
