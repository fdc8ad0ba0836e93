"""The keyboard path with standard input that is not a console, on redirected output."""

import harness
from harness import banner, expect_equal, run


def test_letter_from_pipe():
    r = run(stdin=b"a")
    expect_equal(r.stdout, banner() + b'Zeichen: a\r\nDas Zeichen "a" hat den ASCII-Wert 97.\r\n', "stdout")
    expect_equal(r.code, 0, "exit code")
    expect_equal(r.stderr, b"", "stderr")


def test_end_of_input_is_reported_by_the_driver():
    r = run(stdin=b"")
    expect_equal(
        r.stdout,
        banner() + b"Zeichen: \r\nEInOutError: Versuch hinter dem Dateiende zu lesen\r\n",
        "stdout",
    )
    expect_equal(r.code, 0, "exit code")


if __name__ == "__main__":
    harness.main(globals())
