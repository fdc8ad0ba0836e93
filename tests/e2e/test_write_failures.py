"""Standard output that stops taking data: a file on a full file system, /dev/full, a
pipe whose reader has gone before the run or during it. No such run ends as a
success: exit code 1, the first failure reported on standard error as an uncaught
failure is, once, but for a pipe whose reader has gone, which is told nobody.
What reached standard output before the failure stays. Both targets: Wine writes to
the same files, devices and pipes."""

import os
import subprocess
import tempfile
import unittest

import support
from support import EMULATOR, PROGRAM, banner
from terminal_support import Terminal


def run_to(stdout, *args, stdin=subprocess.DEVNULL):
    p = subprocess.run(EMULATOR + [PROGRAM, *args], stdin=stdin, stdout=stdout,
                       stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stderr


class FullFileSystem:
    """A tmpfs of 16 KiB mounted on a fresh folder and filled up, for the lifetime of
    the with block; SkipTest with the reason where it cannot be mounted."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="zeichenwert-e2e-full-")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", self.folder],
                                 capture_output=True, timeout=60)
        if mounted.returncode != 0:
            os.rmdir(self.folder)
            raise unittest.SkipTest("a tmpfs cannot be mounted here (root in a machine that allows it): "
                                    + mounted.stderr.decode(errors="replace").strip())
        try:
            with open(os.path.join(self.folder, "fill"), "wb") as fill:
                while True:
                    fill.write(b"\0" * 4096)
                    fill.flush()
        except OSError:
            pass  # full
        return self.folder

    def __exit__(self, *exception):
        subprocess.run(["umount", self.folder], check=True, timeout=60)
        os.rmdir(self.folder)


class WriteFailureTest(support.ProgramTest):
    def expect_report(self, stderr, message):
        """stderr holds exactly one report of an uncaught EInOutError with message."""
        text = stderr.decode("utf-8")
        prefix = f"Exception EInOutError in Modul {support.PROGRAM_NAME} bei "
        if not text.startswith(prefix) or not text.endswith(f".\r\n{message}.\r\n\r\n") or text.count("Exception ") != 1:
            self.fail(f"runtime report: {text!r}")

    def test_a_file_on_a_full_file_system_fails_the_run(self):
        with FullFileSystem() as folder:
            out_path = os.path.join(folder, "out")
            with support.temp_dir() as d:
                with open(os.path.join(d, "brief.txt"), "wb") as f:
                    f.write(b"Hallo")
                with open(out_path, "wb") as out:
                    p = subprocess.run(EMULATOR + [PROGRAM, "brief.txt", "3"], stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.PIPE, cwd=d, timeout=60)
            with open(out_path, "rb") as f:
                written = f.read()
        # The banner's write fails; the driver's two lines go into the emptied buffer
        # and are lost at the end, whose write fails too.
        self.assertEqual(p.returncode, 1, "exit code")
        self.expect_report(p.stderr, "E/A-Fehler 112")
        self.assertEqual(written, b"", "the file")

    def test_a_full_device_fails_at_every_write_and_is_reported_once(self):
        # The driver's handler fails on it too: its report is the one.
        for args in (("/?",), ()):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    code, stderr = run_to(full, *args)
                self.assertEqual(code, 1, "exit code")
                self.expect_report(stderr, "E/A-Fehler 112")  # a full disk, on both targets

    def test_a_pipe_without_reader_ends_quietly_with_exit_code_1(self):
        for args in (("/?",), ()):
            with self.subTest(args=args):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    code, stderr = run_to(write_end, *args, stdin=subprocess.DEVNULL)
                finally:
                    os.close(write_end)
                self.assertEqual(code, 1, "exit code")
                self.assertEqual(stderr, b"", "stderr")

    def test_a_pipe_whose_reader_goes_during_the_run(self):
        # The prompt is written out before the key is read; the reader takes it and
        # goes, then the key comes and the echo and the report find no reader.
        out_read, out_write = os.pipe()
        key_read, key_write = os.pipe()
        process = subprocess.Popen(EMULATOR + [PROGRAM], stdin=key_read, stdout=out_write,
                                   stderr=subprocess.PIPE)
        os.close(out_write)
        os.close(key_read)
        try:
            expected = banner() + b"Zeichen: "
            received = b""
            with os.fdopen(out_read, "rb", buffering=0) as reader:
                while len(received) < len(expected):
                    data = reader.read(len(expected) - len(received))
                    if not data:
                        break
                    received += data
            self.assertEqual(received, expected, "what reached the reader before it went")
            os.write(key_write, b"a")
            os.close(key_write)
            key_write = None
            code = process.wait(timeout=60)
            stderr = process.stderr.read()
        finally:
            if key_write is not None:
                os.close(key_write)
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stderr.close()
        self.assertEqual(code, 1, "exit code")
        self.assertEqual(stderr, b"", "stderr")

    @unittest.skipIf(support.IS_WINDOWS_BUILD, "the Windows build beeps through the system, not on a terminal")
    def test_the_failure_handler_beeps_but_not_for_a_pipe_whose_reader_has_gone(self):
        # The beep goes to the controlling terminal, whatever standard output is.
        for what, beeps in (("/dev/full", 1), ("a pipe without reader", 0)):
            with self.subTest(what):
                if what == "/dev/full":
                    out = os.open("/dev/full", os.O_WRONLY)
                else:
                    read_end, out = os.pipe()
                    os.close(read_end)
                terminal = Terminal(command=EMULATOR + [PROGRAM, "/?"], stdout=out)
                os.close(out)
                try:
                    self.assertEqual(terminal.finish(), 1, "exit code")
                    self.assertEqual(terminal.written.count(b"\a"), beeps, f"beeps on the terminal: {terminal.written!r}")
                finally:
                    terminal.close()


if __name__ == "__main__":
    support.main()
