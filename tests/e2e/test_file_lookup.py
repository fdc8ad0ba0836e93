"""The character at a position of a text file, on redirected output, byte for byte."""

import os

import harness
from harness import ansi, banner, expect_equal, run, temp_dir


def report(char_code, position):
    """The long report line for a reported (already mapped) code."""
    shown_char = "" if char_code == 0 else chr(char_code)
    grouped = f"{position:,}".replace(",", ".")
    return ansi(f'Das Zeichen "{shown_char}" an Position {grouped} hat den ASCII-Wert {char_code}.\r\n')


def not_found(position):
    grouped = f"{position:,}".replace(",", ".")
    return f"Das Zeichen an Position {grouped} konnte nicht gefunden werden!\r\n".encode("cp1252")


def load_failure(name):
    return f'Die Indatei "{name}" konnte nicht geladen werden!\r\n'.encode("cp1252")


def lookup(content, *positions, name="Datei.txt"):
    """Runs the program once per position on a file holding content; yields the output after the banner."""
    with temp_dir() as d:
        with open(os.path.join(d, name), "wb") as f:
            f.write(content)
        for position in positions:
            args = [name] if position is None else [name, str(position)]
            r = run(*args, cwd=d)
            expect_equal(r.code, 0, f"exit code at {position}")
            expect_equal(r.stderr, b"", f"stderr at {position}")
            if not r.stdout.startswith(banner()):
                raise AssertionError(f"no banner: {r.stdout!r}")
            yield position, r.stdout[len(banner()):]


def check_codes(content, codes):
    """codes[i] is the reported code at position i + 1; one past the end is not found."""
    positions = list(range(1, len(codes) + 2))
    for position, out in lookup(content, *positions):
        if position <= len(codes):
            code = codes[position - 1]
            expected = report(code, position)
            expect_equal(out, expected, f"position {position}")
        else:
            expect_equal(out, not_found(position), f"position {position}")


def test_line_breaks_become_cr_lf():
    check_codes(b"AB\r\nC", [65, 66, 13, 10, 67, 13, 10])
    check_codes(b"AB\r\nC\r\n", [65, 66, 13, 10, 67, 13, 10])
    check_codes(b"A\nB", [65, 13, 10, 66, 13, 10])
    check_codes(b"A\rB", [65, 13, 10, 66, 13, 10])
    check_codes(b"A\n\rB", [65, 13, 10, 13, 10, 66, 13, 10])


def test_zero_byte_ends_the_text():
    check_codes(b"AB\x00CD", [65, 66, 13, 10])
    check_codes(b"A\x00B\x00", [65, 13, 10])


def test_empty_texts_have_no_first_character():
    for content in (b"", b"\xef\xbb\xbf", b"\xff\xfe"):
        for _, out in lookup(content, None):
            expect_equal(out, not_found(1), f"content {content!r}")


def test_byte_order_marks_choose_the_encoding():
    # UTF-8 with mark: Ä is reported with its DOS code 142.
    for _, out in lookup(b"\xef\xbb\xbf\xc3\x84", 1):
        expect_equal(out, report(142, 1))
    # Without a mark the same bytes are two ANSI characters: Ã and the low byte of „.
    for position, out in lookup(b"\xc3\x84", 1, 2):
        expect_equal(out, report(195, 1) if position == 1 else report(30, 2))
    # UTF-16 in both byte orders; a character above U+FFFF takes two positions.
    smiley = "\U0001F600".encode("utf-16-le")
    for position, out in lookup(b"\xff\xfe" + smiley, 1, 2):
        expect_equal(out, report(61, 1) if position == 1 else report(0, 2))
    for position, out in lookup(b"\xfe\xff\x00A\x01\x00", 1, 2):
        expect_equal(out, report(65, 1) if position == 1 else report(0, 2))


def test_broken_encodings_fail_the_load():
    for content in (b"\xef\xbb\xbf\xff", b"\xff\xfeA", b"\xef\xbb\xbfok" + b"x" * 300000 + b"\xc3"):
        for _, out in lookup(content, 1):
            expect_equal(out, load_failure("Datei.txt"), f"content {content[:8]!r}")


def test_positions_are_grouped_by_thousands():
    for _, out in lookup(b"kurz", 1234):
        expect_equal(out, not_found(1234))
    content = b"x" * 1233 + b"\xe4"
    for _, out in lookup(content, 1234):
        expect_equal(out, report(132, 1234))


def test_paths_name_files_on_posix():
    if harness.IS_WINDOWS_BUILD:
        return  # "/" starts a switch there; paths use "\\"
    with temp_dir() as d:
        os.mkdir(os.path.join(d, "texte"))
        with open(os.path.join(d, "texte", "brief.txt"), "wb") as f:
            f.write(b"Hallo")
        os.symlink("texte/brief.txt", os.path.join(d, "verweis"))
        os.symlink("fehlt.txt", os.path.join(d, "ins-leere"))
        absolute = os.path.join(d, "texte", "brief.txt")
        for args, expected in (
            ([absolute, "5"], report(ord("o"), 5)),
            (["texte/brief.txt", "2"], report(ord("a"), 2)),
            (["verweis"], report(ord("H"), 1)),
            (["ins-leere"], b'Die Indatei "ins-leere" existiert nicht!\r\n'),
            (["texte/brief.txt/h"], None),
        ):
            r = run(*args, cwd=d)
            expect_equal(r.code, 0, f"exit code of {args}")
            if expected is None:
                if b"Syntax:" not in r.stdout:
                    raise AssertionError(f"no help text for {args}: {r.stdout!r}")
            else:
                expect_equal(r.stdout, banner() + expected, f"stdout of {args}")


if __name__ == "__main__":
    harness.main(globals())
