"""Standard output that cannot be written: closed, a full device, a pipe whose
reader has gone. POSIX only: Wine gives a closed descriptor a file of its own."""

import os
import subprocess

import harness
from harness import EMULATOR, PROGRAM, expect_equal


def run_raw(stdout, stdin=subprocess.DEVNULL, pass_fds=()):
    p = subprocess.run(EMULATOR + [PROGRAM, "/?"], stdin=stdin, stdout=stdout,
                       stderr=subprocess.PIPE, timeout=60, pass_fds=pass_fds)
    return p.returncode, p.stderr


def expect_report(stderr, message):
    text = stderr.decode("utf-8")
    prefix = f"Exception EInOutError in Modul {harness.PROGRAM_NAME} bei "
    if not text.startswith(prefix) or not text.endswith(f".\r\n{message}.\r\n\r\n"):
        raise AssertionError(f"runtime report: {text!r}")


def test_closed_standard_output_is_reported_on_standard_error():
    # Close descriptor 1 in the child only.
    p = subprocess.run(["sh", "-c", 'exec "$0" /? >&-', PROGRAM], stdin=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=60)
    expect_equal(p.returncode, 1, "exit code")
    expect_report(p.stderr, "E/A-Fehler 105")


def test_full_device_fails_at_the_first_write():
    with open("/dev/full", "wb") as full:
        code, stderr = run_raw(full)
    expect_equal(code, 1, "exit code")
    expect_report(stderr, "E/A-Fehler 28")


def test_pipe_without_reader_loses_the_output_but_ends_normally():
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        code, stderr = run_raw(write_end)
    finally:
        os.close(write_end)
    # The failure is raised when the banner fills the buffer; the driver's two
    # lines fit into the emptied buffer and are lost when output is closed.
    expect_equal(code, 0, "exit code")
    expect_equal(stderr, b"", "stderr")


if __name__ == "__main__":
    harness.main(globals())
