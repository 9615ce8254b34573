#!/usr/bin/env bash
# Compares qorvinta-identify, on one list of real files, with floor programs that only make
# the system calls it cannot avoid (one process, and one process per core), with libmagic's
# `file`, and (for the compound-file scan of 100 MB candidates) with `cat`. Then --guess
# against `file --mime-type` on an even sample of every such file: the share of files each
# gives a specific type, and the speed. Each contender of
# a comparison runs once per round, rounds follow each other at once, and the median and the
# minimum of the rounds are reported: a busy moment of the machine falls on all contenders
# alike, and the files stay in the page cache (this machine evicts pages left unused for about
# a minute). Prints each ratio with its goal. Installs what it compares against (file, GNU
# time) and builds the project first.
#
# RUNS=N rounds (default 7), FILES=N names in the list (default 50000), FILE_RUNS=N rounds
# with `file` (default 2; tens of seconds each), SCAN_RUNS=N rounds of the 100 MB scans
# (default 25), GUESS_FILES=N files in the --guess sample (default 10000), IDENTIFY=path
# another build of qorvinta-identify to measure.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v file >/dev/null || need+=(file)
[ -x /usr/bin/time ] || need+=(time)
command -v update-mime-database >/dev/null || need+=(shared-mime-info)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
make --no-print-directory build >/dev/null

identify=${IDENTIFY:-build/qorvinta-identify}
floor=build/bench/qorvinta-floor
runs=${RUNS:-7}
file_runs=${FILE_RUNS:-2}
scan_runs=${SCAN_RUNS:-25}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same list of real files for every contender: ordinary, readable, below 2 MB.
find /usr/share /usr/lib -xdev -type f -size -2M -readable 2>/dev/null | LC_ALL=C sort |
  head -n "${FILES:-50000}" > "$work/list" || true
count=$(wc -l < "$work/list")
if [ "$count" -lt 20000 ]; then
  echo "only $count files found; the comparison wants at least 20000" >&2
  exit 1
fi
# One part of the list per core, for the floor run as that many processes.
split -n "l/$cores" -d -a 3 "$work/list" "$work/part."

# Wall time of one run of the command given, in microseconds.
time_us() {
  local t0=${EPOCHREALTIME/./} t1
  "$@" >/dev/null 2>&1 || true
  t1=${EPOCHREALTIME/./}
  echo $(( t1 - t0 ))
}

# Runs the contenders (names of functions) in interleaved rounds after one warm-up round
# that is not counted, and keeps every round's time of each. Every other round runs them in
# the reverse order, so that no contender always follows the same one.
declare -A times
measure() {
  local rounds=$1 round name i t
  shift
  local order=("$@")
  for round in $(seq 0 "$rounds"); do
    for i in "${!order[@]}"; do
      if [ $((round % 2)) -eq 1 ]; then name=${order[$((${#order[@]} - 1 - i))]}; else name=${order[$i]}; fi
      t=$(time_us "$name")
      [ "$round" -eq 0 ] || times[$name]+="$t "
    done
  done
}
# Median and minimum of a contender's rounds, in seconds.
median() { tr ' ' '\n' <<< "${times[$1]}" | sed '/^$/d' | sort -n |
  awk '{ a[NR] = $1 } END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2;
         printf "%.4f", m / 1e6 }'; }
minimum() { tr ' ' '\n' <<< "${times[$1]}" | sed '/^$/d' | sort -n | head -n 1 |
  awk '{ printf "%.4f", $1 / 1e6 }'; }

# Peak resident memory of one run, in KiB.
peak_kib() {
  /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/mem"
}

row() { printf '  %-46s %9s s %9s s\n' "$1" "$(median "$2")" "$(minimum "$2")"; }

# A ratio of medians (and of minimums) against its goal, judged by the medians: "max" goals
# are upper bounds, "min" goals lower bounds, "info" has none.
failed=0
ratio() {
  local label=$1 a=$2 b=$3 kind=$4 goal=${5:-}
  local by_median by_minimum verdict=""
  by_median=$(awk -v a="$(median "$a")" -v b="$(median "$b")" 'BEGIN { printf "%.2f", a / b }')
  by_minimum=$(awk -v a="$(minimum "$a")" -v b="$(minimum "$b")" 'BEGIN { printf "%.2f", a / b }')
  case $kind in
    max) verdict=$(awk -v r="$by_median" -v g="$goal" 'BEGIN { print (r <= g ? "met" : "NOT MET") }')
         verdict="goal at most $goal: $verdict" ;;
    min) verdict=$(awk -v r="$by_median" -v g="$goal" 'BEGIN { print (r >= g ? "met" : "NOT MET") }')
         verdict="goal at least $goal: $verdict" ;;
    info) verdict="no goal" ;;
  esac
  if [[ $verdict == *"NOT MET"* ]]; then failed=$((failed + 1)); fi
  printf '  %-46s %6s x (min %5s x)   %s\n' "$label" "$by_median" "$by_minimum" "$verdict"
}

echo "machine: $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg); $count files from /usr/share"
echo "and /usr/lib below 2 MB; $runs rounds (file: $file_runs, scans: $scan_runs); median and"
echo "minimum wall time"
echo

floor_same() { "$floor" "$work/list"; }
floor_raw() { "$floor" --raw "$work/list"; }
floor_all() {
  local part
  for part in "$work"/part.*; do "$floor" "$part" & done
  wait
}
identify_one() { "$identify" --kind -j 1 -f "$work/list"; }
identify_all() { "$identify" --kind -j "$cores" -f "$work/list"; }
file_mime() { file -b --mime-type -f "$work/list"; }
identify_beside_file() { identify_one; }

measure "$runs" floor_same floor_raw identify_one floor_all identify_all
# `file` takes tens of seconds a run; the floor and -j 1 run beside it keep the comparison
# fair even when the machine's load changes in between.
measure "$file_runs" identify_beside_file file_mime

echo "many small files                                  median       minimum"
row "floor, the same system calls" floor_same
row "floor, open/read/close only" floor_raw
row "qorvinta-identify --kind -j 1" identify_one
row "floor, the same system calls, $cores processes" floor_all
row "qorvinta-identify --kind -j $cores" identify_all
row "file -b --mime-type" file_mime
echo "  peak memory: -j 1 $(peak_kib "$identify" --kind -j 1 -f "$work/list") KiB," \
  "-j $cores $(peak_kib "$identify" --kind -j "$cores" -f "$work/list") KiB"
echo

# The compound-file scan: 100 MB candidates (the magic, then a non-text head) whose body is
# all 'M' (the markers' first byte everywhere), or holds no marker byte at all.
candidate() {
  { printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'; head -c 2492 /dev/zero | tr '\0' '\1'
    head -c $((100 * 1000 * 1000 - 2500)) /dev/zero | tr '\0' "$1"; } > "$2"
}
candidate 'M' "$work/all-m.bin"
candidate '\1' "$work/plain.bin"
cat_all_m() { cat "$work/all-m.bin"; }
scan_all_m() { "$identify" --kind "$work/all-m.bin"; }
cat_plain() { cat "$work/plain.bin"; }
scan_plain() { "$identify" --kind "$work/plain.bin"; }
# A run takes tens of milliseconds, so that more rounds cost little and steady the medians.
measure "$scan_runs" cat_all_m scan_all_m cat_plain scan_plain

echo "100 MB compound-file candidates                   median       minimum"
row "cat, body all 'M'" cat_all_m
row "qorvinta-identify, body all 'M'" scan_all_m
row "cat, body without a marker byte" cat_plain
row "qorvinta-identify, body without a marker byte" scan_plain
echo

# The second opinion. The sample takes every n-th of all such files under both folders, so
# that every part of the trees counts as much as it holds. qorvinta-identify runs with its
# own MIME package in the database, as an install puts it there (in a data folder of its
# own here, so that nothing of the system changes).
find /usr/share /usr/lib -xdev -type f -size -2M -readable 2>/dev/null | LC_ALL=C sort \
  > "$work/all"
wanted=${GUESS_FILES:-10000}
all_count=$(wc -l < "$work/all")
awk -v step=$(( all_count / wanted > 1 ? all_count / wanted : 1 )) -v wanted="$wanted" \
  'NR % step == 0 { print; if (++n == wanted) exit }' "$work/all" > "$work/sample"
sample_count=$(wc -l < "$work/sample")
mkdir -p "$work/data/mime/packages"
cp mime/qorvinta.xml "$work/data/mime/packages/"
update-mime-database "$work/data/mime" >/dev/null 2>&1
guess_one() {
  XDG_DATA_HOME="$work/data" "$identify" --guess --jsonl -j 1 -f "$work/sample"
}
file_sample() { file -b --mime-type -f "$work/sample"; }
guess_one > "$work/guess.jsonl" 2>/dev/null || true
file_sample > "$work/file.out" 2>/dev/null || true
# Specific: a kind other than 0, or a guess other than application/octet-stream.
unknown_ours=$(grep -c '"kind":0,.*"guess":{"mime":"application/octet-stream"' \
  "$work/guess.jsonl" || true)
unknown_file=$(grep -cx 'application/octet-stream' "$work/file.out" || true)
measure "$file_runs" guess_one file_sample

echo "second opinion on $sample_count of $all_count files (every n-th)   median       minimum"
row "qorvinta-identify --guess --jsonl -j 1" guess_one
row "file -b --mime-type" file_sample
share() { awk -v n="$sample_count" -v u="$1" 'BEGIN { printf "%.2f %%", 100 * (n - u) / n }'; }
echo "  specific type: qorvinta-identify --guess $(share "$unknown_ours")" \
  "($unknown_ours unknown), file --mime-type $(share "$unknown_file") ($unknown_file unknown)"
if [ "$unknown_ours" -le "$unknown_file" ]; then
  echo "  goal: a share at least file's: met"
else
  echo "  goal: a share at least file's: NOT MET"
  failed=$((failed + 1))
fi
echo

echo "ratios (of medians; of minimums in brackets)"
ratio "-j 1 / floor with the same system calls" identify_one floor_same max 1.10
ratio "-j 1 / floor open/read/close" identify_one floor_raw info
ratio "-j $cores / floor as $cores processes" identify_all floor_all max 1.25
ratio "-j 1 / -j $cores (speed-up)" identify_one identify_all info
ratio "file / -j 1" file_mime identify_beside_file min 50
ratio "scan of the all-'M' body / cat" scan_all_m cat_all_m max 1.50
# "Keep" for the body without a marker: the memchr scan before the prefix search measured
# 1.05-1.13 here, side by side with this one.
ratio "scan of the body without a marker / cat" scan_plain cat_plain max 1.15
ratio "file --mime-type / --guess -j 1" file_sample guess_one min 10
echo
if [ "$failed" -eq 0 ]; then echo "every goal met"; else echo "goals not met: $failed"; fi
