"""Signals while the program waits for a key on its terminal: stopped and continued
as a job of a shell with job control, and ended by a signal. Whatever happens, the
terminal has the settings found at start, bracketed paste off, whenever the program
does not read a key, and the key mode with bracketed paste whenever it does."""

import os
import select
import shlex
import signal
import sys
import tempfile
import termios
import time
import unittest

import support
from terminal_support import CC, LFLAG, PROMPT, TIMEOUT, Terminal, expected_run, wait_until

JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")
# The prompt drawn again after a continue: at the start of its line, nothing erased.
REDRAWN = b"\rZeichen: "


def signal_keys_off(settings):
    # stty -isig: the program switches the signal keys on for its run, so the
    # settings found differ from the base of the key mode.
    settings[LFLAG] &= ~termios.ISIG


def shells_own(settings):
    """What a shell like bash puts on the terminal while its job is stopped: canonical
    input with echo, but not the settings the program found (another interrupt key)."""
    settings = [list(part) if isinstance(part, list) else part for part in settings]
    settings[LFLAG] |= termios.ICANON | termios.ECHO | termios.ISIG
    settings[CC][termios.VINTR] = b"\x07"
    return settings


class Job:
    """The program as the foreground job of job_shell.py on a fresh terminal."""

    def __init__(self, adjust=None, args=(), stdout=None):
        command_read, self.command_write = os.pipe()
        self.answer_read, answer_write = os.pipe()
        try:
            self.terminal = Terminal(
                adjust,
                command=[sys.executable, JOB_SHELL, str(command_read), str(answer_write)]
                + support.EMULATOR + [support.PROGRAM, *args],
                pass_fds=(command_read, answer_write),
                stdout=stdout,
            )
        finally:
            os.close(command_read)
            os.close(answer_write)
        self.answers = b""

    def ask(self, command):
        """Gives the shell a command and returns its answer."""
        os.write(self.command_write, command.encode() + b"\n")
        deadline = time.monotonic() + TIMEOUT
        while b"\n" not in self.answers:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.answer_read], [], [], max(left, 0))
            if not ready:
                raise AssertionError(f"the shell did not answer {command!r}")
            data = os.read(self.answer_read, 256)
            if not data:
                raise AssertionError(f"the shell ended at {command!r}")
            self.answers += data
        answer, self.answers = self.answers.split(b"\n", 1)
        return answer.decode()

    def set_shells_own(self):
        termios.tcsetattr(self.terminal.slave, termios.TCSANOW, shells_own(self.terminal.settings()))
        return self.terminal.settings()

    def finish(self):
        """Ends the shell once the job has ended; the terminal's output and settings
        are then in self.terminal."""
        os.close(self.command_write)
        self.command_write = None
        self.terminal.finish()

    def close(self):
        if self.command_write is not None:
            os.close(self.command_write)
        self.terminal.close()
        os.close(self.answer_read)


@unittest.skipIf(support.IS_WINDOWS_BUILD, "the Windows build has no POSIX terminal and no job control")
class JobControlTest(support.ProgramTest):
    def assert_key_read_after_fg(self, job, key_mode):
        """Brings the stopped job back with fg: the key mode comes back, the prompt is
        drawn again once at the start of its line, a key typed then is read and
        reported, and the terminal ends as found."""
        terminal = job.terminal
        self.assertEqual(job.ask("fg"), "ok")
        wait_until(lambda: terminal.settings() == key_mode, "no key mode after fg")
        terminal.wait_for_paste_mode()
        terminal.type(b"a")
        self.assertEqual(job.ask("wait"), "exited 0", "the job's end")
        job.finish()
        self.assertEqual(terminal.output, PROMPT + REDRAWN + expected_run("a", "a", 97)[len(PROMPT):],
                         "terminal output")
        self.assertEqual(terminal.after, terminal.before, "settings after the run")

    def test_continued_in_the_foreground_the_next_key_is_read_at_once(self):
        cases = [
            # what, the stop, whether the shell puts settings of its own meanwhile
            ("SIGTSTP, a shell that leaves the terminal alone (dash)", signal.SIGTSTP, False),
            ("SIGTSTP, a shell that puts its own settings (bash)", signal.SIGTSTP, True),
            ("SIGSTOP, a shell that puts its own settings (bash)", signal.SIGSTOP, True),
        ]
        for what, stop, shell_sets in cases:
            with self.subTest(what):
                job = Job(signal_keys_off)
                try:
                    terminal = job.terminal
                    terminal.wait_for_key_read()
                    terminal.wait_for_paste_mode()
                    key_mode = terminal.settings()
                    self.assertEqual(job.ask(f"kill {int(stop)}"), "ok")
                    self.assertRegex(job.ask("wait"), "^stopped ", "the job's state")
                    # SIGSTOP cannot be caught: only bash's own settings help there.
                    found_while_stopped = key_mode if stop == signal.SIGSTOP else terminal.before
                    self.assertEqual(terminal.settings(), found_while_stopped, "settings while stopped")
                    if stop != signal.SIGSTOP:
                        terminal.wait_for_paste_mode(on=False)
                    if shell_sets:
                        job.set_shells_own()
                    # The key mode again, from the program's own settings.
                    self.assert_key_read_after_fg(job, key_mode)
                finally:
                    job.close()

    def test_continued_in_the_background_it_touches_the_terminal_not_at_all(self):
        job = Job(signal_keys_off)
        try:
            terminal = job.terminal
            terminal.wait_for_key_read()
            key_mode = terminal.settings()
            job.ask(f"kill {int(signal.SIGTSTP)}")
            self.assertRegex(job.ask("wait"), "^stopped ", "the job's state after SIGTSTP")
            terminal.wait_for_paste_mode(on=False)
            shells = job.set_shells_own()
            self.assertEqual(job.ask("bg"), "ok")
            # Reading the terminal from the background stops the job again (SIGTTIN).
            self.assertRegex(job.ask("wait"), "^stopped ", "the job's state in the background")
            self.assertEqual(terminal.settings(), shells, "settings after bg")
            terminal._read_some(0.1)
            self.assertEqual(terminal.paste_mode(), False, "bracketed paste after bg")
            self.assert_key_read_after_fg(job, key_mode)
        finally:
            job.close()

    def test_the_prompt_is_drawn_again_only_on_its_own_terminal_and_only_after_a_stop_at_it(self):
        with tempfile.TemporaryDirectory() as folder:
            # Standard output elsewhere: the terminal gets nothing, the file no second prompt.
            out_path = os.path.join(folder, "out")
            with open(out_path, "wb") as out:
                job = Job(stdout=out)
            try:
                terminal = job.terminal
                wait_until(lambda: not terminal.settings()[LFLAG] & termios.ICANON, "no key mode")
                job.ask(f"kill {int(signal.SIGTSTP)}")
                self.assertRegex(job.ask("wait"), "^stopped ", "the job's state")
                self.assertEqual(job.ask("fg"), "ok")
                wait_until(lambda: not terminal.settings()[LFLAG] & termios.ICANON, "no key mode after fg")
                terminal.type(b"a")
                self.assertEqual(job.ask("wait"), "exited 0", "the job's end")
                job.finish()
                self.assertEqual(terminal.output, b"", "terminal output")
            finally:
                job.close()
            with open(out_path, "rb") as f:
                self.assertEqual(f.read(), expected_run("a", "a", 97), "standard output")
            # A stop outside the key wait (the file lookup waits for a writer of its
            # file) changes nothing.
            fifo = os.path.join(folder, "text")
            os.mkfifo(fifo)
            job = Job(args=[fifo, "2"])
            try:
                terminal = job.terminal
                terminal.read_until(support.banner())
                job.ask(f"kill {int(signal.SIGTSTP)}")
                self.assertRegex(job.ask("wait"), "^stopped ", "the job's state")
                self.assertEqual(job.ask("fg"), "ok")
                with open(fifo, "wb") as writer:
                    writer.write(b"ab")
                self.assertEqual(job.ask("wait"), "exited 0", "the job's end")
                job.finish()
                self.assertEqual(terminal.output, support.banner() + support.report(ord("b"), 2),
                                 "terminal output")
            finally:
                job.close()

    def test_in_dash_and_bash_a_job_stopped_at_the_prompt_reads_its_key_after_fg(self):
        # The shells as a user has them, the program's command line typed at their prompt.
        environment = dict(os.environ, PS1="SHELL> ", ENV="", TERM="dumb", HISTFILE="/dev/null")
        command_line = shlex.join(support.EMULATOR + [support.PROGRAM]).encode()
        for shell in (["dash", "-i"], ["bash", "--norc", "--noprofile", "-i"]):
            with self.subTest(shell[0]):
                terminal = Terminal(command=shell, env=environment, stderr_to_terminal=True)
                try:
                    terminal.read_until(b"SHELL> ")
                    terminal.type(command_line + b"\r")
                    terminal.wait_for_key_read()
                    job = os.tcgetpgrp(terminal.master)
                    os.killpg(job, signal.SIGTSTP)
                    terminal.read_until(b"SHELL> ", count=2)
                    if shell[0] == "dash":
                        # dash leaves the terminal as the stopped job left it.
                        self.assertEqual(terminal.settings(), terminal.before, "settings while stopped")
                    terminal.type(b"fg\r")
                    wait_until(lambda: os.tcgetpgrp(terminal.master) == job
                               and not terminal.settings()[LFLAG] & termios.ICANON, "no key mode after fg")
                    terminal.type(b"a")
                    terminal.read_until(b'Das Zeichen "a" hat den ASCII-Wert 97.\r\n')
                    # After what the shell wrote on fg the prompt stands again, and the
                    # key is echoed behind it.
                    after_fg = terminal.output[terminal.output.rindex(b"SHELL> fg"):]
                    self.assertEqual(after_fg.count(REDRAWN), 1, f"after fg: {after_fg!r}")
                    self.assertIn(REDRAWN + b"a\r\n", after_fg, "after fg")
                    terminal.read_until(b"SHELL> ", count=3)
                    terminal.type(b'echo "STATUS=$?"\r')
                    terminal.read_until(b"STATUS=0")
                    terminal.type(b"exit\r")
                    self.assertEqual(terminal.finish(), 0, f"{shell[0]}'s exit status")
                finally:
                    terminal.close()


@unittest.skipIf(support.IS_WINDOWS_BUILD, "the Windows build has no POSIX terminal and no signals")
class EndingSignalTest(support.ProgramTest):
    def ends_by_the_signal(self, sent):
        """The program ended by the signal at its prompt: the terminal is as found."""
        terminal = Terminal(signal_keys_off)
        try:
            terminal.wait_for_key_read()
            terminal.wait_for_paste_mode()
            terminal.process.send_signal(sent)
            # finish() sees bracketed paste off, too.
            code = terminal.finish()
            self.assertEqual(code, -sent, "exit status")
            self.assertEqual(terminal.output, PROMPT, "terminal output")
            self.assertEqual(terminal.after, terminal.before, "settings after the run")
        finally:
            terminal.close()

    def test_signals_that_end_a_process_restore_the_terminal(self):
        for sent in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
                     signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU,
                     signal.SIGXFSZ):
            with self.subTest(signal=sent.name):
                self.ends_by_the_signal(sent)

    @unittest.skipIf(support.SANITIZED, "the sanitizer build leaves the fault signals to the sanitizer, "
                                        "which reports them and exits with its own status")
    def test_fault_signals_restore_the_terminal(self):
        for sent in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT):
            with self.subTest(signal=sent.name):
                self.ends_by_the_signal(sent)


if __name__ == "__main__":
    support.main()
