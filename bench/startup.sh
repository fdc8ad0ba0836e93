#!/usr/bin/env bash
# Start-up cost on small inputs, side by side with /bin/true started the same way.
#
#   bench/startup.sh [PROGRAM]
#
# PROGRAM: default build/release/zeichenwert. Three runs that do almost nothing but
# start: the lookup `PROGRAM small.txt 3` in a 5-byte file, the help `PROGRAM /?`,
# and `PROGRAM` reading the key "a" from standard input (a file holding "a").
# Each is timed with `hyperfine -N` (no shell) in ROUNDS (20) rounds of RUNS (50)
# runs after WARMUP (10), program and /bin/true taking turns, so that load from
# elsewhere on the machine falls on both alike. The times are medians of all runs;
# the ratio is the median over the rounds of program / true within a round, which
# pairs runs made close together. The load average is printed before and after:
# with more load than cores the figures scatter, and a second run is worth it.
#
# hyperfine before 1.16 gives the program /dev/null as standard input; there the
# key case starts both through `dash -c 'exec ... < a.txt'` (the same shell for
# both), and the line below it gives the program's own cost: /bin/true's time
# without a shell plus the difference of the two.
#
# Needs python3, hyperfine and dash.
set -euo pipefail

PROGRAM=${1:-build/release/zeichenwert}
ROUNDS=${ROUNDS:-20}
RUNS=${RUNS:-50}
WARMUP=${WARMUP:-10}
TRUE=/bin/true

for Tool in python3 hyperfine dash; do
  command -v "$Tool" > /dev/null || { echo "missing: $Tool" >&2; exit 2; }
done
[[ -x $PROGRAM ]] || { echo "not executable: $PROGRAM" >&2; exit 2; }
PROGRAM=$(realpath "$PROGRAM")

DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
printf 'Hallo' > "$DIR/small.txt"
printf 'a' > "$DIR/a.txt"
cd "$DIR"
# The program's texts depend on the locale's character set; pin it.
export LC_ALL=C.UTF-8

if hyperfine --help | grep -q -- '--input'; then
  KEY_PROGRAM=(--input a.txt "'$PROGRAM'")
  KEY_TRUE=(--input a.txt "$TRUE")
  KEY_WRAPPED=false
else
  KEY_PROGRAM=("dash -c 'exec \"$PROGRAM\" < a.txt'")
  KEY_TRUE=("dash -c 'exec $TRUE < a.txt'")
  KEY_WRAPPED=true
fi

# Runs one command ROUNDS times into NAME-ROUND.json; the arguments after NAME go to hyperfine.
measure() {
  local Name=$1 Round=$2
  shift 2
  hyperfine -N --output=null --style none --warmup "$WARMUP" --runs "$RUNS" \
    --export-json "$DIR/$Name-$Round.json" "$@" > /dev/null 2>> "$DIR/hyperfine.log"
}
# "PROGRAM_MS TRUE_MS RATIO" for the rounds of PROGRAM_NAME and TRUE_NAME, or with
# "derived" as a third argument the program's cost without the shell: the median
# of /bin/true alone plus the difference that the shell does not change.
figures() {
  python3 - "$DIR" "$ROUNDS" "$@" <<'PY'
import json, statistics, sys
directory, count, program, true = sys.argv[1:5]
def rounds(name):
    return [json.load(open(f"{directory}/{name}-{r}.json"))["results"][0]["times"]
            for r in range(1, int(count) + 1)]
def median(name):
    return statistics.median(t for r in rounds(name) for t in r)
ratio = statistics.median(statistics.median(p) / statistics.median(t)
                          for p, t in zip(rounds(program), rounds(true)))
prog, base = median(program), median(true)
if len(sys.argv) > 5:  # derived: true alone + (program - true), both through the shell
    alone = median("true")
    prog, base = alone + prog - base, alone
    ratio = prog / base
print("%.3f %.3f %.2fx" % (prog * 1e3, base * 1e3, ratio))
PY
}

echo "program: $PROGRAM"
echo "hyperfine: $(hyperfine --version), $ROUNDS rounds of $RUNS runs, warm-up $WARMUP; $(nproc) cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for Round in $(seq "$ROUNDS"); do
  measure true "$Round" "$TRUE"
  measure lookup "$Round" "'$PROGRAM' small.txt 3"
  measure true-help "$Round" "$TRUE /?"
  measure help "$Round" "'$PROGRAM' /?"
  measure true-key "$Round" "${KEY_TRUE[@]}"
  measure key "$Round" "${KEY_PROGRAM[@]}"
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

row() {  # LABEL PROGRAM_NAME TRUE_NAME [derived]
  local Label=$1 ProgramMs TrueMs Ratio
  shift
  read -r ProgramMs TrueMs Ratio < <(figures "$@")
  printf '%-40s %9s ms %9s ms %7s  %s\n' "$Label" "$ProgramMs" "$TrueMs" "$Ratio" "<=1.10x"
}
printf '%-40s %12s %12s %7s  %s\n' case program /bin/true ratio target
row "small.txt 3 (5 bytes)" lookup true
row "/?" help true-help
if $KEY_WRAPPED; then
  row "key from a.txt, both through dash" key true-key
  row "key from a.txt, without dash (derived)" key true-key derived
else
  row "key from a.txt" key true-key
fi
