#!/usr/bin/env bash
# Speed and memory of the file lookup, side by side with `cat FILE > /dev/null` on
# the same files, on 1, 2, 4 and all of the processors the process may use.
#
#   bench/file_lookup.sh [PROGRAM] [DIR]
#
# PROGRAM: zeichenwert (default build/release/zeichenwert) or the driver
#   lookup_bench; both are run as `PROGRAM FILE POSITION`.
# DIR: where the test files are made (about 10 GiB of disk, and two 3 GiB sparse
#   files); kept for the next run. Default: a new temporary directory, removed
#   afterwards.
#
# Each case is a file, a position and a locale. The program runs under `taskset`
# on 1 processor (where it reads in order alone, on one thread), 2 and 4, and
# without it on all that this script may use (where it reads a large file in parts
# on as many threads, up to its most), beside cat (on all). taskset's own start
# counts in its columns: about half a millisecond here. Times are medians of ROUNDS (3) rounds; each round is one
# hyperfine run of RUNS (5) runs of every command in turn, so that load from
# elsewhere on the machine falls on all alike; the ratio is the program's median
# over cat's. For position 10 of a big file the program is set beside /bin/true
# instead. With the page cache warm first (cat reads the file before), and, where
# the system lets this script empty it (as root: sync; echo 3 >
# /proc/sys/vm/drop_caches), once more cold: the cache emptied before every run,
# COLD_RUNS (3) runs, one round. RSS is the program's peak resident set on 1
# processor (taskset's, a dynamically linked program, where it is more) and on all
# (GNU time), warm.
#
# The files, of 64 MiB and 1 GiB each: German prose in Windows-1252 with the
# typography of real documents („ “ – € … and the other bytes 0x80-0xBF beside the
# umlauts; the share of those bytes is printed), read under LC_ALL=C (Windows-1252)
# and under LC_ALL=C.UTF-8 as the legacy file on a UTF-8 system; the same prose with
# umlauts only, under C.UTF-8; UTF-8 with mark; UTF-8 without mark (a few
# ill-formed bytes, C.UTF-8); UTF-16 LE and UTF-16 BE with mark. The last code unit
# of each text is asked for. At 3 GiB: position 2.147.483.647 of UTF-8 with mark
# (read to its end), and position 10 of two sparse files. cat runs under the
# case's locale too. PROGRAM_ARGS go after FILE POSITION, e.g.
# PROGRAM_ARGS=kernels=avx2 for the driver; CASES=REGEX picks cases by name.
#
# Needs python3, hyperfine (Debian package "hyperfine"), taskset (util-linux) and
# GNU time (/usr/bin/time, Debian package "time").
set -euo pipefail

PROGRAM=${1:-build/release/zeichenwert}
DIR=${2:-}
RUNS=${RUNS:-5}
COLD_RUNS=${COLD_RUNS:-3}
ROUNDS=${ROUNDS:-3}
PROGRAM_ARGS=${PROGRAM_ARGS:-}
CASES=${CASES:-.}

for Tool in python3 hyperfine taskset /usr/bin/time; do
  command -v "$Tool" > /dev/null || { echo "missing: $Tool" >&2; exit 2; }
done
[[ -x $PROGRAM ]] || { echo "not executable: $PROGRAM" >&2; exit 2; }
PROGRAM=$(realpath "$PROGRAM")

if [[ -z $DIR ]]; then
  DIR=$(mktemp -d)
  trap 'rm -rf "$DIR"' EXIT
fi
mkdir -p "$DIR"

# Makes the files, unless they are there already, and writes CASE FILE POSITION
# lines to positions.txt, and the share of bytes 0x80-0xBF of the prose with
# typography to share.txt.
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
# What letters, invoices and exported spreadsheets hold beside the words, each of
# them a byte 0x80-0xBF in Windows-1252: quotes, dashes, the euro, ellipsis, units.
TYPOGRAPHY = ["„Angebot“", "–", "12,50 €", "…", "‚so‘", "»Zitat«", "§ 3", "20 °C", "m²", "·", "©", "½", "µm",
              "Müller’s", "—", "±2", "•", "‰"]

def prose(rng, extra, encode, per_line=1):
    lines, size = [], 0
    while size < MiB - 400:
        words = [rng.choice(UMLAUT_WORDS if rng.random() < 0.035 else WORDS) for _ in range(rng.randint(6, 16))]
        for _ in range(per_line):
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

def make(name, mark, chunks, size):
    # chunks: the 1 MiB blocks of bytes that make the file, taken in turn.
    path = os.path.join(directory, name)
    if not (os.path.exists(path) and os.path.getsize(path) == len(mark) + size):
        with open(path + ".tmp", "wb") as out:
            out.write(mark)
            for k in range(size // MiB):
                out.write(chunks[k % len(chunks)])
        os.replace(path + ".tmp", path)

cp1252 = lambda s: s.encode("cp1252")
utf8 = lambda s: s.encode("utf-8")
utf16le = lambda s: s.encode("utf-16-le")
utf16be = lambda s: s.encode("utf-16-be")

rng = random.Random(1)
typeset = cp1252(fill(prose(rng, TYPOGRAPHY, cp1252, 3), cp1252, MiB))
plain = cp1252(fill(prose(rng, [], cp1252), cp1252, MiB))
utf8_text = fill(prose(rng, ["€", "„Zitat“", "😀", "→", "𝄞"], utf8), utf8, MiB)
utf16_text = prose(rng, ["€", "„Zitat“", "😀"], utf16le)
utf16_le = utf16le(fill(utf16_text, utf16le, MiB))
utf16_be = utf16be(fill(utf16_text, utf16be, MiB))
# UTF-8 without mark, read in a UTF-8 locale: the same kind of prose with a few
# ill-formed bytes (a stray continuation byte, a Windows-1252 umlaut, a cut-off
# sequence, an encoded surrogate) in every 256th MiB, the 10th first.
def with_faults(text):
    for offset, fault in ((1000, b"\x80"), (300000, b"\xfc"), (600000, b"\xe2\x82"), (900000, b"\xed\xa0\x80")):
        at = text.index(b" ", offset)
        text = text[:at] + fault + text[at + len(fault):]
    return text
utf8_plain = utf8(utf8_text)
utf8_faulty = with_faults(utf8_plain)

with open(os.path.join(directory, "share.txt"), "w") as out:
    out.write("%.1f %%" % (100 * sum(1 for b in typeset if 0x80 <= b <= 0xBF) / len(typeset)))

positions = []
for label, size in (("64m", 64 * MiB), ("1g", GiB)):
    blocks = size // MiB
    def length(chunks):
        lengths = [text_length(chunk) for chunk in chunks]
        return sum(lengths[k % len(chunks)] for k in range(blocks))
    make(f"cp1252-{label}.txt", b"", [typeset], size)
    positions.append((f"cp1252-{label}", f"cp1252-{label}.txt", length([typeset.decode("cp1252")])))
    positions.append((f"legacy-{label}", f"cp1252-{label}.txt", length([typeset])))
    make(f"plain-{label}.txt", b"", [plain], size)
    positions.append((f"legacy-plain-{label}", f"plain-{label}.txt", length([plain])))
    make(f"utf8-{label}.txt", b"\xef\xbb\xbf", [utf8_plain], size)
    positions.append((f"utf8-{label}", f"utf8-{label}.txt", length([utf8_text])))
    faulty = [utf8_faulty if k == 10 else utf8_plain for k in range(min(blocks, 256))]
    make(f"utf8-no-mark-{label}.txt", b"", faulty, size)
    positions.append((f"utf8-no-mark-{label}", f"utf8-no-mark-{label}.txt", length(faulty)))
    make(f"utf16le-{label}.txt", b"\xff\xfe", [utf16_le], size)
    make(f"utf16be-{label}.txt", b"\xfe\xff", [utf16_be], size)
    units = blocks * text_length(fill(utf16_text, utf16le, MiB))
    positions.append((f"utf16le-{label}", f"utf16le-{label}.txt", units))
    positions.append((f"utf16be-{label}", f"utf16be-{label}.txt", units))
# 3 GiB of UTF-8 with mark, read to its end for a position in its middle.
make("utf8-3g.txt", b"\xef\xbb\xbf", [utf8_plain], 3 * GiB)
positions.append(("utf8-3g", "utf8-3g.txt", 2147483647))
# No mark, 3 GiB: text at the start, the rest a hole.
for name, start in (("big-3g.txt", plain), ("big-utf8-3g.txt", utf8_faulty)):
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

# Medians of hyperfine's JSON exports, command by command: prints the median of
# each in ms, the first command's (the reference) first.
medians() {
  python3 - "$@" <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for k, result in enumerate(json.load(open(path))["results"]):
        times.setdefault(k, []).extend(result["times"])
print(" ".join("%.1f" % (1e3 * statistics.median(times[k])) for k in sorted(times)))
PY
}
peak_kib() {  # peak resident set of a command, in KiB
  /usr/bin/time -f '%M' -o "$DIR/rss" "$@" > /dev/null 2>&1 || true
  tail -n 1 "$DIR/rss"
}

declare -A LABEL=(
  [cp1252]="Windows-1252 (C)"
  [legacy]="Windows-1252 legacy (C.UTF-8)"
  [legacy-plain]="1252 umlauts only (C.UTF-8)"
  [utf8]="UTF-8 with mark"
  [utf8-no-mark]="UTF-8 no mark (C.UTF-8)"
  [utf16le]="UTF-16 LE"
  [utf16be]="UTF-16 BE"
  [big]="no mark, position 10"
  [big-utf8]="UTF-8 no mark (C.UTF-8), pos. 10"
)
declare -A SIZE=([64m]="64 MiB" [1g]="1 GiB" [3g]="3 GiB")

# The processors this script may run on, and the sets for 1, 2 and 4 of them.
read -r -a MINE < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
SETS=()
for COUNT in 1 2 4; do
  ((COUNT < ${#MINE[@]})) && SETS+=("$(IFS=,; echo "${MINE[*]:0:COUNT}")")
done
SETS+=("$(IFS=,; echo "${MINE[*]}")")

COLD=0
if [[ -w /proc/sys/vm/drop_caches ]]; then COLD=1; fi

echo "program: $PROGRAM $PROGRAM_ARGS"
echo "files:   $DIR"
echo "machine: ${#MINE[@]} processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "prose with typography: $(cat "$DIR/share.txt") of its bytes are 0x80-0xBF"
[[ $COLD == 1 ]] || echo "cold cache: not measured (the page cache cannot be emptied from here)"
HEAD=$(printf '%-34s %-6s %-5s %9s' case size cache "cat/true")
for SET in "${SETS[@]}"; do
  N=$(awk -F, '{print NF}' <<< "$SET")
  HEAD+=$(printf ' %18s' "$N cpu")
done
printf '%s %15s  %s\n' "$HEAD" "RSS 1/all KiB" answer

while read -r CASE NAME POSITION; do
  [[ $CASE =~ $CASES ]] || continue
  KIND=${CASE%-*}
  SIZE_LABEL=${CASE##*-}
  FILE="$DIR/$NAME"
  case $KIND in
    legacy|legacy-plain|utf8-no-mark|big-utf8) export LC_ALL=C.UTF-8 ;;
    *) export LC_ALL=C ;;
  esac
  REFERENCE="cat '$FILE'"
  [[ $KIND == big || $KIND == big-utf8 ]] && REFERENCE=/bin/true
  COMMANDS=("$REFERENCE")
  for SET in "${SETS[@]:0:${#SETS[@]}-1}"; do
    COMMANDS+=("taskset -c $SET '$PROGRAM' '$FILE' $POSITION $PROGRAM_ARGS")
  done
  # All of them without taskset, whose own start would count.
  COMMANDS+=("'$PROGRAM' '$FILE' $POSITION $PROGRAM_ARGS")
  # The report line holds the character itself, a line break too: show it from its start.
  # shellcheck disable=SC2086
  ANSWER=$("$PROGRAM" "$FILE" "$POSITION" $PROGRAM_ARGS 2>&1 | tr '\r\n' '  ' | sed 's/.*Das Zeichen/Das Zeichen/; s/ *$//')
  # shellcheck disable=SC2086
  RSS="$(peak_kib taskset -c "${SETS[0]}" "$PROGRAM" "$FILE" "$POSITION" $PROGRAM_ARGS)/$(peak_kib "$PROGRAM" "$FILE" "$POSITION" $PROGRAM_ARGS)"
  for CACHE in warm cold; do
    [[ $CACHE == cold && ( $COLD == 0 || $KIND == big || $KIND == big-utf8 ) ]] && continue
    rm -f "$DIR"/run-*.json
    if [[ $CACHE == warm ]]; then
      cat "$FILE" > /dev/null
      for ROUND in $(seq "$ROUNDS"); do
        hyperfine -N --output=null --style none --warmup 1 --runs "$RUNS" --export-json "$DIR/run-$ROUND.json" \
          "${COMMANDS[@]}" > /dev/null 2>> "$DIR/hyperfine.log"
      done
    else
      hyperfine -N --output=null --style none --runs "$COLD_RUNS" --export-json "$DIR/run-1.json" \
        --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'" "${COMMANDS[@]}" > /dev/null 2>> "$DIR/hyperfine.log"
    fi
    read -r -a MS < <(medians "$DIR"/run-*.json)
    LINE=$(printf '%-34s %-6s %-5s %6s ms' "${LABEL[$KIND]}" "${SIZE[$SIZE_LABEL]}" "$CACHE" "${MS[0]}")
    for ((k = 1; k < ${#MS[@]}; ++k)); do
      if [[ $REFERENCE == /bin/true ]]; then
        LINE+=$(awk -v p="${MS[k]}" -v r="${MS[0]}" 'BEGIN { printf " %7.1f ms %+6.1f", p, p - r }')
      else
        LINE+=$(awk -v p="${MS[k]}" -v r="${MS[0]}" 'BEGIN { printf " %7.1f ms %5.2fx", p, p / r }')
      fi
    done
    printf '%s %15s  %s (position %s)\n' "$LINE" "$RSS" "$ANSWER" "$POSITION"
    RSS=""
  done
done < "$DIR/positions.txt"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
