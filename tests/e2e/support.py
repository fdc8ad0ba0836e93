"""Shared helpers of the end-to-end tests: unittest scripts that run the built program.

A script is started as "python3 SCRIPT [EMULATOR...] PROGRAM": the program's path
comes last, and any arguments before it form the emulator prefix (cmake/wine-run.sh
for the Windows build, qemu-user for a foreign architecture), and the environment
variable ZEICHENWERT_VERSION names the version the banner must show (CTest sets it
to the build's). Every script ends with support.main(), which runs its test cases
and exits with
    0   every case ran and passed, or some were skipped (each listed on a line
        "SKIPPED Class.test_name: reason"; they do not count as passed)
    1   a case failed or raised, or the script holds no case
    77  every case was skipped; CTest shows the suite as skipped (SKIP_RETURN_CODE)

A case that a target or an emulator cannot show is skipped by name, with the reason:
    @unittest.skipIf(support.IS_WINDOWS_BUILD, "why the Windows build cannot show it")
    @unittest.skipIf(support.UNDER_QEMU, "why qemu-user cannot show it")
"""

import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = os.path.abspath(sys.argv[-1]) if len(sys.argv) > 1 else None
EMULATOR = sys.argv[1:-1]
PROGRAM_NAME = os.path.basename(PROGRAM) if PROGRAM else ""
IS_WINDOWS_BUILD = PROGRAM is not None and PROGRAM.lower().endswith(".exe")
UNDER_QEMU = any("qemu" in os.path.basename(part) for part in EMULATOR)
# A big-endian C library under qemu-user cannot read the build machine's compiled
# locales (they are little-endian), so every locale is C there.
NO_UTF8_LOCALE = any("qemu-s390x" in os.path.basename(part) for part in EMULATOR)

# The Latin-1 locale of the tests: the test command generates it (localedef).
LATIN1_LOCALE = "de_DE.ISO-8859-1"


def locale_installed(name):
    """Whether this machine's C library has the locale name, as "locale -a" lists it
    (the name of its character set in lower case without punctuation)."""
    language, _, charset = name.partition(".")
    wanted = language + ("." + "".join(c for c in charset.lower() if c.isalnum()) if charset else "")
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True, timeout=60).stdout.split()
    return wanted in listed


def skip_unless_locale_readable(test, locale):
    """Skips test, with the reason, where the program cannot read locale: C always can."""
    if locale == "C":
        return
    if NO_UTF8_LOCALE:
        test.skipTest("a big-endian C library under qemu-user cannot read this machine's locales")
    if not locale_installed(locale):
        test.skipTest(f"the locale {locale} is not installed (localedef, package locales)")


# The build has sanitizers (set by tests/e2e/CMakeLists.txt), which handle the fault
# signals themselves.
SANITIZED = os.environ.get("ZEICHENWERT_SANITIZED") == "1"

# Every run of the program, and of anything the tests start, has the same locale:
# C for the POSIX build, where the locale's character set is the ANSI code page, so
# that files without mark and redirected output are Windows-1252 as on Windows; a
# case of the UTF-8 locale asks for it (run(..., locale="C.UTF-8")). Wine keeps
# C.UTF-8: its ANSI code page is 1252 whatever the locale, and it passes non-ASCII
# file names on only in a UTF-8 locale.
LOCALE = "C.UTF-8" if IS_WINDOWS_BUILD else "C"
os.environ["LC_ALL"] = LOCALE

# The exit status that CTest takes for a skipped suite (SKIP_RETURN_CODE).
SKIP_RETURN_CODE = 77

# The version the build gives the program (project() in CMakeLists.txt), set by
# tests/e2e/CMakeLists.txt; the package tests take it from the package.
VERSION = os.environ.get("ZEICHENWERT_VERSION")


def banner(name=None, version=None):
    """The empty line, three banner lines and empty line of every run, in 1252 bytes;
    name and version default to the program's and the build's."""
    name = PROGRAM_NAME if name is None else name
    version = VERSION if version is None else version
    if not version:
        raise AssertionError("no version to expect in the banner: ZEICHENWERT_VERSION is not set")
    return (
        "\r\n"
        f"{name} V{version} (K7.1)\r\n"
        "zeichenwert-Projekt, Freie Software 2009-2019\r\n"
        "    E-Mail: zeichenwert@example.org, Internet: https://zeichenwert.example.org\r\n"
        "\r\n"
    ).encode("cp1252")


def ansi(text):
    """Text as the program writes it to a file or pipe: Windows-1252, where the five
    C1 controls U+0081, U+008D, U+008F, U+0090, U+009D keep their byte and every
    other missing character becomes "?" (characters that Windows gives a best-fit
    byte, such as U+0100, are not modelled here)."""
    out = bytearray()
    for ch in text:
        if ord(ch) in (0x81, 0x8D, 0x8F, 0x90, 0x9D):
            out.append(ord(ch))
        else:
            out += ch.encode("cp1252", errors="replace")
    return bytes(out)


def report(char_code, position):
    """The report line of a file lookup for a reported (already mapped) code, as
    written to a file or pipe."""
    shown_char = "" if char_code == 0 else chr(char_code)
    grouped = f"{position:,}".replace(",", ".")
    return ansi(f'Das Zeichen "{shown_char}" an Position {grouped} hat den ASCII-Wert {char_code}.\r\n')


def utf8_report(char_code, position):
    """The long report line in UTF-8, as the program writes it to a file or pipe where
    the ANSI code page is UTF-8 (a UTF-8 locale on POSIX)."""
    shown_char = "" if char_code == 0 else chr(char_code)
    grouped = f"{position:,}".replace(",", ".")
    return f'Das Zeichen "{shown_char}" an Position {grouped} hat den ASCII-Wert {char_code}.\r\n'.encode("utf-8")


def reported_codes(test, content, report_line, **run_options):
    """The code reported at each position of a file holding content, up to the first
    position not found, each report line checked byte for byte against
    report_line(code, position); run_options go to run()."""
    found = []
    with temp_dir() as d:
        with open(os.path.join(d, "t.txt"), "wb") as f:
            f.write(content)
        position = 1
        while True:
            r = run("t.txt", position, cwd=d, **run_options)
            test.assertEqual((r.code, r.stderr), (0, b""), f"position {position}")
            out = r.stdout[len(banner()):]
            if out == not_found(position):
                return found
            code = next((code for code in range(256) if out == report_line(code, position)), None)
            if code is None:
                test.fail(f"position {position}: {out!r}")
            found.append(code)
            position += 1


def not_found(position):
    """The message for a position beyond the end of the file's text."""
    grouped = f"{position:,}".replace(",", ".")
    return f"Das Zeichen an Position {grouped} konnte nicht gefunden werden!\r\n".encode("cp1252")


class Result:
    def __init__(self, stdout, stderr, code):
        self.stdout = stdout
        self.stderr = stderr
        self.code = code

    def __repr__(self):
        return f"Result(code={self.code}, stdout={self.stdout!r}, stderr={self.stderr!r})"


def run(*args, stdin=b"", cwd=None, stdout=subprocess.PIPE, timeout=60, locale=None, env=None):
    """Runs the program with args (str, or bytes for bytes that are not UTF-8);
    stdin bytes (or None for /dev/null). locale: LC_ALL for this run; env: variables
    to set, None as a value to remove one."""
    command = EMULATOR + [PROGRAM] + [a if isinstance(a, bytes) else str(a) for a in args]
    environment = dict(os.environ)
    if locale is not None:
        environment["LC_ALL"] = locale
    for name, value in (env or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    completed = subprocess.run(
        command,
        env=environment,
        input=stdin if stdin is not None else None,
        stdin=subprocess.DEVNULL if stdin is None else None,
        stdout=stdout,
        stderr=subprocess.PIPE,
        cwd=cwd,
        timeout=timeout,
    )
    return Result(completed.stdout, completed.stderr, completed.returncode)


def temp_dir():
    return tempfile.TemporaryDirectory(prefix="zeichenwert-e2e-")


class ProgramTest(unittest.TestCase):
    """A test case whose byte strings are compared whole: when they differ, the
    message shows the expected bytes above the actual ones, neither shortened."""

    def __init__(self, methodName="runTest"):
        super().__init__(methodName)
        self.addTypeEqualityFunc(bytes, self._assert_bytes_equal)

    def _assert_bytes_equal(self, actual, expected, msg=None):
        if actual != expected:
            self.fail(self._formatMessage(msg, f"\n  expected {expected!r}\n  actual   {actual!r}"))


def main():
    """Runs the test cases of the calling script and exits with the status above.
    The script's own arguments are the program's, not unittest's."""
    runner = unittest.TextTestRunner(stream=sys.stdout, verbosity=2)
    result = unittest.main(module="__main__", argv=sys.argv[:1], testRunner=runner, exit=False).result
    sys.stdout.flush()
    if result.testsRun == 0:
        print("no test case found")
        sys.exit(1)
    if not result.wasSuccessful():
        sys.exit(1)
    # One line per skipped case, so that they can be found in CTest's log.
    for case, reason in result.skipped:
        print(f"SKIPPED {case.id().removeprefix('__main__.')}: {reason}")
    # A skipped row of a table (subTest) leaves its case run.
    skipped_cases = {case.id() for case, _ in result.skipped if not hasattr(case, "test_case")}
    if len(skipped_cases) == result.testsRun:
        sys.exit(SKIP_RETURN_CODE)
    sys.exit(0)
