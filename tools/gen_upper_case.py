#!/usr/bin/env python3
"""Writes the table of text/upper_case.cpp: Unicode simple upper-casing of
the UTF-16 code units U+0000 to U+FFFF, one unit to one unit.

Run once when the Unicode version is to change; the table is committed:

    python3 tools/gen_upper_case.py

The simple mapping is what str.upper gives where that is one character. Where
str.upper gives several characters (the full mapping, as for U+00DF or U+1F80),
the simple mapping is the titlecase letter whose lower case is the unit
(U+1F80 -> U+1F88), or none. A mapping outside the BMP is left out.

The table lists runs of units as (first, last, step, delta): every step-th unit
from first to last maps to itself plus delta (modulo 0x10000); the units in
between map to themselves.
"""

import pathlib
import re
import sys
import unicodedata

TARGET = pathlib.Path(__file__).resolve().parent.parent / "text" / "upper_case.cpp"
BEGIN = "// BEGIN GENERATED TABLE"
END = "// END GENERATED TABLE"


def titlecase_of_lower():
    """Titlecase letters by the one-character lower case that they come from."""
    result = {}
    for code in range(0x10000):
        char = chr(code)
        if unicodedata.category(char) == "Lt" and len(char.lower()) == 1:
            result.setdefault(char.lower(), char)
    return result


def simple_upper():
    """Unit -> its simple upper-case unit, for every unit that changes."""
    titlecase = titlecase_of_lower()
    mapping = {}
    for code in range(0x10000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        char = chr(code)
        upper = char.upper()
        if len(upper) != 1:
            upper = titlecase.get(char, char)
        if upper != char and ord(upper) <= 0xFFFF:
            mapping[code] = ord(upper)
    return mapping


def runs(mapping):
    """Greedy cover of the mapping by runs of step 1 or 2 with one delta each."""
    def delta(code):
        return (mapping[code] - code) % 0x10000 if code in mapping else 0

    result = []
    code = 0
    while code < 0x10000:
        d = delta(code)
        if d == 0:
            code += 1
            continue
        last1 = code
        while last1 + 1 < 0x10000 and delta(last1 + 1) == d:
            last1 += 1
        last2 = code
        while last2 + 2 < 0x10000 and delta(last2 + 2) == d and delta(last2 + 1) == 0:
            last2 += 2
        if (last2 - code) // 2 > last1 - code:
            result.append((code, last2, 2, d))
            code = last2 + 1
        else:
            result.append((code, last1, 1, d))
            code = last1 + 1
    return result


def check(mapping, table):
    """The runs give back exactly the mapping."""
    covered = {}
    for first, last, step, d in table:
        for code in range(first, last + 1, step):
            covered[code] = (code + d) % 0x10000
    if covered != mapping:
        sys.exit("gen_upper_case: the runs do not match the mapping")


def main():
    mapping = simple_upper()
    table = runs(mapping)
    check(mapping, table)
    lines = [
        BEGIN,
        f"// Unicode {unicodedata.unidata_version}, {len(mapping)} units in {len(table)} runs.",
        "constexpr TRun kRuns[] = {",
    ]
    lines += [f"    {{0x{a:04X}, 0x{b:04X}, {s}, 0x{d:04X}}}," for a, b, s, d in table]
    lines += ["};", END]
    source = TARGET.read_text(encoding="utf-8")
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    if not pattern.search(source):
        sys.exit(f"gen_upper_case: no table markers in {TARGET}")
    TARGET.write_text(pattern.sub(lambda _: "\n".join(lines), source), encoding="utf-8")
    print(f"{TARGET}: {len(mapping)} units in {len(table)} runs")


if __name__ == "__main__":
    main()
