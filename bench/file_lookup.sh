#!/usr/bin/env bash
# Speed and memory of the file lookup, side by side with `cat FILE > /dev/null` on
# the same warm file.
#
#   bench/file_lookup.sh [PROGRAM] [DIR]
#
# PROGRAM: zeichenwert (default build/release/zeichenwert) or the driver
#   lookup_bench; both are run as `PROGRAM FILE POSITION`.
# DIR: where the test files are made (about 4 GiB of disk and two 3 GiB sparse
#   files); kept for the next run. Default: a new temporary directory, removed
#   afterwards.
# Times are medians of ROUNDS (4) rounds; each round is one hyperfine run of RUNS
# (5) runs of the program and of cat, side by side; the ratio is program / cat. For
# position 10 of a big file the program is set beside /bin/true instead. User and
# system time are the program's and cat's, means over all runs.
# Each case runs under the locale that chooses its ANSI code page: LC_ALL=C
# (Windows-1252) or LC_ALL=C.UTF-8 (UTF-8), cat too; the Windows-1252 file is read
# under both, the second time as the legacy file on a UTF-8 system, every umlaut an
# ill-formed byte. PROGRAM_ARGS go after FILE POSITION, e.g. PROGRAM_ARGS=kernels=avx2
# for the driver.
#
# Needs python3, hyperfine and GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail

PROGRAM=${1:-build/release/zeichenwert}
DIR=${2:-}
RUNS=${RUNS:-5}
PROGRAM_ARGS=${PROGRAM_ARGS:-}
ROUNDS=${ROUNDS:-4}

for Tool in python3 hyperfine /usr/bin/time; do
  command -v "$Tool" > /dev/null || { echo "missing: $Tool" >&2; exit 2; }
done
[[ -x $PROGRAM ]] || { echo "not executable: $PROGRAM" >&2; exit 2; }
PROGRAM=$(realpath "$PROGRAM")

if [[ -z $DIR ]]; then
  DIR=$(mktemp -d)
  trap 'rm -rf "$DIR"' EXIT
fi
mkdir -p "$DIR"

# Makes the six files, unless they are there already, and writes CASE FILE POSITION
# lines to positions.txt: the last code unit of each text, position 10 in the big ones.
python3 - "$DIR" <<'EOF'
import os, random, sys

directory = sys.argv[1]
GiB = 1 << 30
MiB = 1 << 20

# Common German words, with umlauts and ß at about the rate of ordinary prose (some
# 1.5 % of the bytes), and a character of Extra in most lines.
WORDS = ("der die und in den von zu das mit sich des auf ist im dem nicht ein eine als auch es an "
         "werden aus er hat dass sie nach wird bei einer um am sind noch wie einem einen so zum "
         "war haben nur oder aber vor zur bis mehr durch man sein wurde sei Jahr Zeit Stadt Haus "
         "Datei Zeichen Position Wert Zeile Text Programm Tastatur gelesen geschrieben einfach").split()
UMLAUT_WORDS = "für über Größe Straße schön Müller heißt Äpfel Öl Übung fährt weiß können müssen während".split()

def prose(rng, extra, encode):
    lines, size = [], 0
    while size < MiB - 400:
        words = [rng.choice(UMLAUT_WORDS if rng.random() < 0.035 else WORDS) for _ in range(rng.randint(6, 16))]
        if extra and rng.random() < 0.7:
            words.insert(rng.randrange(len(words)), rng.choice(extra))
        text = " ".join(words) + (".\r\n" if rng.random() < 0.9 else ".\n")
        lines.append(text)
        size += len(encode(text))
    return "".join(lines)

def fill(chunk, encode, size):
    # Pads the chunk with one last line so that it is exactly size bytes.
    body = encode(chunk)
    pad = size - len(body) - len(encode("\r\n"))
    unit = len(encode("x"))
    assert pad >= 0 and pad % unit == 0
    return chunk + "x" * (pad // unit) + "\r\n"

def text_length(chunk):
    # The file's text: every line followed by CR LF, code units of UTF-16.
    if isinstance(chunk, bytes):
        # UTF-8 as the ANSI code page: each maximal ill-formed subpart one U+FFFD,
        # as Python's errors="replace" decodes.
        chunk = chunk.decode("utf-8", errors="replace")
    breaks = chunk.count("\r\n") + chunk.replace("\r\n", "").count("\n")
    content = chunk.replace("\r\n", "").replace("\n", "")
    return len(content.encode("utf-16-le")) // 2 + 2 * breaks

def make(name, mark, chunk, encode, repeat):
    path = os.path.join(directory, name)
    data = chunk if isinstance(chunk, bytes) else encode(chunk)
    if not (os.path.exists(path) and os.path.getsize(path) == len(mark) + len(data) * repeat):
        with open(path + ".tmp", "wb") as out:
            out.write(mark)
            for _ in range(repeat):
                out.write(data)
        os.replace(path + ".tmp", path)
    return text_length(chunk) * repeat

rng = random.Random(1)
positions = []
cp1252 = fill(prose(rng, [], lambda s: s.encode("cp1252")), lambda s: s.encode("cp1252"), MiB)
positions.append(("cp1252", "cp1252.txt", make("cp1252.txt", b"", cp1252, lambda s: s.encode("cp1252"), 1024)))
# The same file in a UTF-8 locale: its text as UTF-8 with replacement.
positions.append(("cp1252-utf8", "cp1252.txt", text_length(cp1252.encode("cp1252")) * 1024))
utf8 = fill(prose(rng, ["€", "„Zitat“", "😀", "→", "𝄞"], lambda s: s.encode("utf-8")), lambda s: s.encode("utf-8"), MiB)
positions.append(("utf8", "utf8.txt", make("utf8.txt", b"\xef\xbb\xbf", utf8, lambda s: s.encode("utf-8"), 1024)))
utf16 = fill(prose(rng, ["€", "😀"], lambda s: s.encode("utf-16-le")), lambda s: s.encode("utf-16-le"), MiB)
positions.append(("utf16le", "utf16le.txt", make("utf16le.txt", b"\xff\xfe", utf16, lambda s: s.encode("utf-16-le"), 1024)))
# UTF-8 without mark, read in a UTF-8 locale: the same kind of prose with a few
# ill-formed bytes (a stray continuation byte, a Windows-1252 umlaut, a cut-off
# sequence, an encoded surrogate) in every 256th MiB, 16 in the whole file.
def utf8_ansi(faulty):
    text = utf8.encode("utf-8")
    if faulty:
        for offset, fault in ((1000, b"\x80"), (300000, b"\xfc"), (600000, b"\xe2\x82"), (900000, b"\xed\xa0\x80")):
            at = text.index(b" ", offset)
            text = text[:at] + fault + text[at + len(fault):]
    return text
plain, faulty = utf8_ansi(False), utf8_ansi(True)
path = os.path.join(directory, "utf8-no-mark.txt")
if not (os.path.exists(path) and os.path.getsize(path) == 1024 * len(plain)):
    with open(path + ".tmp", "wb") as out:
        for k in range(1024):
            out.write(faulty if k % 256 == 100 else plain)
    os.replace(path + ".tmp", path)
positions.append(("utf8-no-mark", "utf8-no-mark.txt", 1020 * text_length(plain) + 4 * text_length(faulty)))
# No mark, 3 GiB: text at the start, the rest a hole.
for name, start in (("big.txt", cp1252.encode("cp1252")), ("big-utf8.txt", faulty)):
    big = os.path.join(directory, name)
    if not (os.path.exists(big) and os.path.getsize(big) == 3 * GiB):
        with open(big, "wb") as out:
            out.write(start)
            out.truncate(3 * GiB)
    positions.append((name[:-4], name, 10))
with open(os.path.join(directory, "positions.txt"), "w") as out:
    for case, name, position in positions:
        out.write(f"{case} {name} {position}\n")
EOF

# Medians of hyperfine's JSON exports, and the means of user and system time:
# prints "PROGRAM_MS CAT_MS RATIO PROGRAM_USER/SYS CAT_USER/SYS" (times in ms).
medians() {
  python3 - "$@" <<'PY'
import json, statistics, sys
times = {"prog": [], "cat": []}
cpu = {"prog": [[], []], "cat": [[], []]}
for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    for key, result in zip(("prog", "cat"), results):
        times[key] += result["times"]
        cpu[key][0] += [result["user"]] * len(result["times"])
        cpu[key][1] += [result["system"]] * len(result["times"])
prog, cat = statistics.median(times["prog"]), statistics.median(times["cat"])
user_sys = {key: "%.0f/%.0f" % tuple(1e3 * statistics.mean(values) for values in cpu[key]) for key in cpu}
print("%.1f %.1f %.2fx %s %s" % (prog * 1e3, cat * 1e3, prog / cat, user_sys["prog"], user_sys["cat"]))
PY
}
peak_kib() {  # peak resident set of a command, in KiB
  /usr/bin/time -f '%M' -o "$DIR/rss" "$@" > /dev/null 2>&1 || true
  tail -n 1 "$DIR/rss"
}

declare -A LABEL=(
  [cp1252]="1 GiB Windows-1252 (C), last unit"
  [cp1252-utf8]="1 GiB Windows-1252 (C.UTF-8), last unit"
  [utf8]="1 GiB UTF-8 with mark, last unit"
  [utf16le]="1 GiB UTF-16 LE with mark, last unit"
  [utf8-no-mark]="1 GiB UTF-8 no mark (C.UTF-8), last unit"
  [big]="3 GiB no mark, position 10"
  [big-utf8]="3 GiB UTF-8 no mark (C.UTF-8), pos. 10"
)
declare -A TARGET=(
  [cp1252]="~1.0x"
  [cp1252-utf8]="<=1.5x"
  [utf8]="<=1.25x"
  [utf16le]="~1.15x"
  [utf8-no-mark]="<=1.25x"
  [big]="<20 ms"
  [big-utf8]="true+5 ms"
)
declare -A LOCALE=([cp1252-utf8]=C.UTF-8 [utf8]=C.UTF-8 [utf8-no-mark]=C.UTF-8 [big-utf8]=C.UTF-8)
# What the program is measured against: cat of the file, or for a position near the
# start of a big file the start of a program that does nothing.
declare -A REFERENCE=([big]=/bin/true [big-utf8]=/bin/true)

echo "program: $PROGRAM $PROGRAM_ARGS"
echo "files:   $DIR"
printf '%-40s %10s %10s %7s %9s %11s %11s %9s %9s  %s\n' case program cat/true ratio target \
  "user/sys" "cat u/s" "RSS prog" "RSS cat" answer
while read -r CASE NAME POSITION; do
  FILE="$DIR/$NAME"
  export LC_ALL=${LOCALE[$CASE]:-C}
  cat "$FILE" > /dev/null  # warm the page cache
  # The report line holds the character itself, a line break too: show it from its start.
  # shellcheck disable=SC2086
  ANSWER=$("$PROGRAM" "$FILE" "$POSITION" $PROGRAM_ARGS 2>&1 | tr '\r\n' '  ' | sed 's/.*Das Zeichen/Das Zeichen/; s/ *$//')
  # Rounds that take turns, so that load from elsewhere on the machine falls on both
  # alike; no shell, standard output to /dev/null.
  rm -f "$DIR"/run-*.json
  for ROUND in $(seq "$ROUNDS"); do
    hyperfine -N --output=null --style none --warmup 1 --runs "$RUNS" --export-json "$DIR/run-$ROUND.json" \
      "'$PROGRAM' '$FILE' $POSITION $PROGRAM_ARGS" "${REFERENCE[$CASE]:-cat '$FILE'}" > /dev/null 2>> "$DIR/hyperfine.log"
  done
  read -r PROG_MS CAT_MS RATIO PROG_CPU CAT_CPU < <(medians "$DIR"/run-*.json)
  # shellcheck disable=SC2086
  RSS_PROG=$(peak_kib "$PROGRAM" "$FILE" "$POSITION" $PROGRAM_ARGS)
  RSS_CAT=$(peak_kib cat "$FILE")
  printf '%-40s %7s ms %7s ms %7s %9s %8s ms %8s ms %5s KiB %5s KiB  %s (position %s)\n' "${LABEL[$CASE]}" \
    "$PROG_MS" "$CAT_MS" "$RATIO" "${TARGET[$CASE]}" "$PROG_CPU" "$CAT_CPU" "$RSS_PROG" "$RSS_CAT" "$ANSWER" "$POSITION"
done < "$DIR/positions.txt"
