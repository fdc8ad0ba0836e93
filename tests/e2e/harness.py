"""Runs the built program for end-to-end tests and states what every run prints first.

Usage in a test script: harness.main(globals()) runs every function named
test_* and prints one line per test and a closing "N passed, N failed" line.
The program's path comes as the last command-line argument; any arguments
before it form an emulator prefix (wine for the Windows build).
"""

import os
import subprocess
import sys
import tempfile
import traceback

PROGRAM = os.path.abspath(sys.argv[-1]) if len(sys.argv) > 1 else None
EMULATOR = sys.argv[1:-1]
IS_WINDOWS_BUILD = PROGRAM is not None and PROGRAM.lower().endswith(".exe")
PROGRAM_NAME = os.path.basename(PROGRAM) if PROGRAM else ""


def banner(name=None):
    """The empty line, three banner lines and empty line of every run, in 1252 bytes."""
    name = PROGRAM_NAME if name is None else name
    return (
        "\r\n"
        f"{name} V1.11 (K7.1)\r\n"
        "zeichenwert-Projekt, Freie Software 2009-2019\r\n"
        "    E-Mail: zeichenwert@example.org, Internet: https://zeichenwert.example.org\r\n"
        "\r\n"
    ).encode("cp1252")


def ansi(text):
    """Text as the program writes it to a file or pipe: Windows-1252, where the C1
    controls U+0080..U+009F keep their byte and other missing characters become "?"."""
    out = bytearray()
    for ch in text:
        if 0x80 <= ord(ch) <= 0x9F:
            out.append(ord(ch))
        else:
            out += ch.encode("cp1252", errors="replace")
    return bytes(out)


class Result:
    def __init__(self, stdout, stderr, code):
        self.stdout = stdout
        self.stderr = stderr
        self.code = code

    def __repr__(self):
        return f"Result(code={self.code}, stdout={self.stdout!r}, stderr={self.stderr!r})"


def run(*args, stdin=b"", cwd=None, stdout=subprocess.PIPE, timeout=60):
    """Runs the program with args; stdin bytes (or None for /dev/null)."""
    command = EMULATOR + [PROGRAM] + [str(a) for a in args]
    completed = subprocess.run(
        command,
        input=stdin if stdin is not None else None,
        stdin=subprocess.DEVNULL if stdin is None else None,
        stdout=stdout,
        stderr=subprocess.PIPE,
        cwd=cwd,
        timeout=timeout,
    )
    return Result(completed.stdout, completed.stderr, completed.returncode)


def expect_equal(actual, expected, what="value"):
    if actual != expected:
        raise AssertionError(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


def temp_dir():
    return tempfile.TemporaryDirectory(prefix="zeichenwert-e2e-")


def main(namespace):
    tests = [(name, fn) for name, fn in namespace.items() if name.startswith("test_") and callable(fn)]
    passed = failed = 0
    for name, fn in tests:
        try:
            fn()
        except Exception:  # noqa: BLE001 - a test's failure of any kind is reported
            failed += 1
            print(f"FAIL {name}")
            traceback.print_exc(file=sys.stdout)
        else:
            passed += 1
            print(f"ok   {name}")
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
