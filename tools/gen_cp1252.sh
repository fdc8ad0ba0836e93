#!/bin/bash
# Writes the Windows-1252 table of text/cp1252.cpp from the system itself: builds
# tools/gen_cp1252.cpp with MinGW-w64, runs it under Wine (cmake/wine-run.sh) and
# puts its output between the table markers. Run it from the source folder when
# the table is to be checked again; the table is committed:
#
#     tools/gen_cp1252.sh [WINE-PREFIX]        (default build/windows/wineprefix)
set -euo pipefail

prefix=${1:-build/windows/wineprefix}
target=text/cp1252.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static \
  -o "$work/gen_cp1252.exe" tools/gen_cp1252.cpp
cmake/wine-run.sh --prefix="$prefix" --start
cmake/wine-run.sh --prefix="$prefix" "$work/gen_cp1252.exe" | tr -d '\r' >"$work/table"

# The lines between the markers give way to the new table.
awk -v table="$work/table" '
  /\/\/ END GENERATED TABLE/ { skip = 0 }
  !skip { print }
  /\/\/ BEGIN GENERATED TABLE/ { while ((getline line < table) > 0) print line; skip = 1 }
' "$target" >"$work/out"
cp "$work/out" "$target"
echo "$target: $(grep -c '^    {0x' "$target") lines of table"
