#!/usr/bin/env bash
# Compares qorvinta-identify with floor programs that only make the system calls it cannot
# avoid (one process, and one process per core), with libmagic's `file`, and with `cat` for
# the compound-file scan of 100 MB candidates; the Python package with the C call it wraps;
# qorvinta.dask with identify_many in one process. Every row of the speed goals it can
# measure, on two sets of small files: the bench's own tree (bench/make_tree.py) and real
# files from /usr/share and /usr/lib. Each contender of a comparison runs once per round,
# rounds follow each other at once, and the median and the minimum of the rounds are
# reported: a busy moment of the machine falls on all contenders alike, and the files stay
# in the page cache (this machine evicts pages left unused for about a minute). Prints each
# ratio with its goal. Then --guess against `file --mime-type` on an even sample of every
# such file: the share of files each gives a specific type, and the speed. Installs what it
# compares against (file, GNU time, the shared MIME database's tools) and builds the project
# first.
#
# RUNS=N rounds (default 7), FILES=N names in the list of real files (default 50000),
# TREE_FILES=N files in the bench's tree (default 100000), FILE_RUNS=N rounds with `file`
# (default 2; tens of seconds each), SCAN_RUNS=N rounds of the 100 MB scans (default 15),
# PYTHON_RUNS=N rounds of the Python comparison (default 7), DASK_RUNS=N rounds a cluster
# size of the Dask comparison (default 3; 0 leaves it out), IDENTIFY=path another build of
# qorvinta-identify to measure, GUESS_FILES=N files in the --guess sample (default 10000),
# WALK_ROOT=DIR the real tree for -r (default /usr/share), PARTS="files scan python dask
# guess" the comparisons to run (default all of them).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v file >/dev/null || need+=(file)
[ -x /usr/bin/time ] || need+=(time)
command -v update-mime-database >/dev/null || need+=(shared-mime-info)
command -v fdfind >/dev/null || need+=(fd-find)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
make --no-print-directory build >/dev/null

identify=${IDENTIFY:-build/qorvinta-identify}
floor=build/bench/qorvinta-floor
python=/usr/bin/python3
runs=${RUNS:-7}
file_runs=${FILE_RUNS:-2}
scan_runs=${SCAN_RUNS:-15}
python_runs=${PYTHON_RUNS:-7}
dask_runs=${DASK_RUNS:-3}
parts=" ${PARTS:-files scan python dask guess} "
part() { [[ $parts == *" $1 "* ]]; }
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every ordinary, readable file below 2 MB under both folders, in byte order; the same list
# of the first of them for every contender.
find /usr/share /usr/lib -xdev -type f -size -2M -readable 2>/dev/null | LC_ALL=C sort \
  > "$work/all" || true
head -n "${FILES:-50000}" "$work/all" > "$work/real.list"
count=$(wc -l < "$work/real.list")
if [ "$count" -lt 20000 ]; then
  echo "only $count files found; the comparison wants at least 20000" >&2
  exit 1
fi
# The bench's own tree, and its files in the order of a walk.
tree_count=0
if part files || part dask; then
  tree_count=$("$python" bench/make_tree.py "$work/tree" "${TREE_FILES:-100000}")
  find "$work/tree" -type f | LC_ALL=C sort > "$work/tree.list"
else
  : > "$work/tree.list"
fi
# One part of each list per core, for the floor run as that many processes.
for set in real tree; do split -n "l/$cores" -d -a 3 "$work/$set.list" "$work/$set.part."; done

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

row() { printf '  %-52s %9s s %9s s\n' "$1" "$(median "$2")" "$(minimum "$2")"; }

# A ratio against its goal, judged by the median: "max" goals are upper bounds, "min" goals
# lower bounds, "info" has none. judge LABEL MEDIAN-RATIO MINIMUM-RATIO KIND [GOAL]
failed=0
ratios=()
judge() {
  local label=$1 by_median=$2 by_minimum=$3 kind=$4 goal=${5:-} verdict=""
  case $kind in
    max) verdict=$(awk -v r="$by_median" -v g="$goal" 'BEGIN { print (r <= g ? "met" : "NOT MET") }')
         verdict="goal at most $goal: $verdict" ;;
    min) verdict=$(awk -v r="$by_median" -v g="$goal" 'BEGIN { print (r >= g ? "met" : "NOT MET") }')
         verdict="goal at least $goal: $verdict" ;;
    info) verdict="no goal" ;;
  esac
  if [[ $verdict == *"NOT MET"* ]]; then failed=$((failed + 1)); fi
  ratios+=("$(printf '  %-52s %6s x (min %5s x)   %s' "$label" "$by_median" "$by_minimum" "$verdict")")
}
# The ratio of two contenders' medians (and minimums). ratio LABEL A B KIND [GOAL]
ratio() {
  local label=$1 a=$2 b=$3 kind=$4 goal=${5:-}
  judge "$label" \
    "$(awk -v a="$(median "$a")" -v b="$(median "$b")" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$(minimum "$a")" -v b="$(minimum "$b")" 'BEGIN { printf "%.2f", a / b }')" \
    "$kind" "$goal"
}

# Processor time of this machine, busy and taken by the host of a virtual machine (steal):
# where the host takes much, threads lose their processors for milliseconds at a time, and
# the run that waits on one thread (the walk's) loses the most, however low the load.
cpu_times() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8, $9 }' /proc/stat; }
# The share of processor time the host took since the times given.
stolen_since() {
  awk -v before="$1" -v after="$(cpu_times)" 'BEGIN {
    split(before, b, " "); split(after, a, " "); busy = a[1] - b[1]; taken = a[2] - b[2]
    printf "%.0f %%", (busy + taken > 0 ? 100 * taken / (busy + taken) : 0) }'
}
cpu_at_start=$(cpu_times)

vector="AVX2"
grep -qw avx512bw /proc/cpuinfo && vector="AVX-512BW"
grep -qw avx2 /proc/cpuinfo || vector="none (this processor has no AVX2: SSE2 stands in)"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $cores cores,"
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the start; vector path of the scan: $vector"
echo "files: $count real ones from /usr/share and /usr/lib below 2 MB; the bench's tree of"
echo "$tree_count; $runs rounds (file: $file_runs, scans: $scan_runs); median and minimum wall time"
echo

# Many small files.
if part files; then
# A real tree for -r, and the files its walk takes, in the walk's order, for -f.
walk_root=${WALK_ROOT:-/usr/share}
"$identify" --kind -j 1 -r "$walk_root" 2>/dev/null | cut -f2- > "$work/walked.list" || true
walked_count=$(wc -l < "$work/walked.list")
for set in real tree; do
  eval "floor_all_$set() { local part; for part in \"$work\"/$set.part.*; do \"$floor\" \"\$part\" & done; wait; }"
  eval "identify_all_$set() { \"$identify\" --kind -j $cores -f \"$work/$set.list\"; }"
  eval "kinds_piped_$set() { \"$identify\" --kind -j $cores -f \"$work/$set.list\" | cat; }"
  eval "sentences_all_$set() { \"$identify\" -j $cores -f \"$work/$set.list\" | cat; }"
done
floor_same() { "$floor" "$work/real.list"; }
floor_raw() { "$floor" --raw "$work/real.list"; }
identify_one() { "$identify" --kind -j 1 -f "$work/real.list"; }
file_mime() { file -b --mime-type -f "$work/real.list"; }
identify_beside_file() { identify_one; }
walk_tree() { "$identify" --kind -r -j "$cores" "$work/tree"; }
walk_real() { "$identify" --kind -r -j "$cores" "$walk_root"; }
list_real_walked() { "$identify" --kind -j "$cores" -f "$work/walked.list"; }
# The same with a few workers, which the host takes fewer processors from.
few=$((cores < 4 ? cores : 4))
walk_real_few() { "$identify" --kind -r -j "$few" "$walk_root"; }
list_real_walked_few() { "$identify" --kind -j "$few" -f "$work/walked.list"; }
walk_one() { "$identify" --kind -r -j 1 "$work/tree"; }
floor_walk() { "$floor" --walk "$work/tree"; }
# What a recursive run spends before any file, on the real tree: the floor's walk of its
# folders alone, and fd's walk on four threads (names only, in no order).
list_floor_real() { "$floor" --list "$walk_root"; }
fd_real() { fdfind -u -t f -j 4 . "$walk_root"; }

cpu_before_files=$(cpu_times)
measure "$runs" floor_same floor_raw identify_one \
  floor_all_real identify_all_real kinds_piped_real sentences_all_real \
  floor_all_tree identify_all_tree kinds_piped_tree sentences_all_tree walk_tree \
  walk_real list_real_walked walk_real_few list_real_walked_few walk_one floor_walk \
  list_floor_real fd_real
stolen_files=$(stolen_since "$cpu_before_files")
# `file` takes tens of seconds a run; the -j 1 run beside it keeps the comparison fair even
# when the machine's load changes in between.
measure "$file_runs" identify_beside_file file_mime

echo "many small files                                        median       minimum"
row "floor, the same system calls" floor_same
row "floor, open/read/close only" floor_raw
row "qorvinta-identify --kind -j 1" identify_one
for set in real tree; do
  row "$set: floor, the same system calls, $cores processes" "floor_all_$set"
  row "$set: qorvinta-identify --kind -j $cores" "identify_all_$set"
  row "$set: qorvinta-identify --kind -j $cores | cat" "kinds_piped_$set"
  row "$set: qorvinta-identify -j $cores | cat (sentences)" "sentences_all_$set"
done
row "tree: qorvinta-identify --kind -r -j $cores" walk_tree
row "tree: qorvinta-identify --kind -r -j 1" walk_one
row "tree: floor of a walk, one process" floor_walk
row "$walk_root ($walked_count files): --kind -r -j $cores" walk_real
row "$walk_root, its walk's list: --kind -f -j $cores" list_real_walked
row "$walk_root: --kind -r -j $few" walk_real_few
row "$walk_root, its walk's list: --kind -f -j $few" list_real_walked_few
row "$walk_root: floor of the walk's folders alone" list_floor_real
row "$walk_root: fdfind -u -t f -j 4 (names only)" fd_real
row "file -b --mime-type" file_mime
echo "  processor time the host took during these rounds (steal): $stolen_files"
echo "  peak memory: -j 1 $(peak_kib "$identify" --kind -j 1 -f "$work/real.list") KiB," \
  "-j $cores $(peak_kib "$identify" --kind -j "$cores" -f "$work/real.list") KiB"
echo

ratio "-j 1 / floor with the same system calls" identify_one floor_same max 1.05
ratio "-j 1 / floor open/read/close" identify_one floor_raw info
for set in real tree; do
  ratio "$set: -j $cores / floor as $cores processes" "identify_all_$set" "floor_all_$set" max 1.15
  ratio "$set: -j $cores | cat / floor as $cores processes" "kinds_piped_$set" \
    "floor_all_$set" max 1.15
  ratio "$set: -j $cores sentences | cat / floor as $cores processes" "sentences_all_$set" \
    "floor_all_$set" max 1.15
done
ratio "tree: -r -j $cores / -f LIST -j $cores" walk_tree identify_all_tree max 1.10
ratio "$walk_root: -r -j $cores / -f LIST -j $cores" walk_real list_real_walked max 1.10
ratio "$walk_root: -r -j $few / -f LIST -j $few" walk_real_few list_real_walked_few info
ratio "tree: -r -j 1 / floor of a walk" walk_one floor_walk info
ratio "$walk_root: floor of the folders alone / -f LIST" list_floor_real list_real_walked info
ratio "$walk_root: fdfind -j 4 alone / -f LIST" fd_real list_real_walked info
ratio "-j 1 / -j $cores (speed-up)" identify_one identify_all_real info
ratio "file / -j 1" file_mime identify_beside_file min 50
fi

# The compound-file scan: 100 MB candidates (the magic, then a non-text head) whose body
# repeats one text: no marker byte, the markers' first byte, the prefix's second-to-last
# byte (the worst body of a Horspool search), the prefix, markers cut short, near misses
# wrong in one byte (the second, one inside, the one after the prefix, the last), a
# marker's first and last bytes at every other position, and texts that pass the tests of
# some bytes and fail later ones. Each search runs on each: the widest this processor has
# (AVX-512BW, else AVX2), AVX2, SSE2 (what a processor without AVX2 takes), and the portable
# one.
if part scan; then
candidate() {
  "$python" - "$1" "$2" <<'PY'
import sys
body = sys.argv[1].encode()
size = 100 * 1000 * 1000
head = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x01" * 2492
# Byte at offset o is body[o % len(body)], as the Google Benchmark candidates have it.
start = len(head) % len(body)
rest = (body[start:] + body * ((size - len(head)) // len(body) + 2))[: size - len(head)]
with open(sys.argv[2], "wb") as out:
    out.write(head + rest)
PY
}
declare -A bodies=(
  [plain]=$'\1' [all_m]=M [all_t]=t [prefix]="Microsoft " [word_cut]="Microsoft Wor"
  [excel_cut]="Microsoft Exce" [word_miss]="Macrosoft Word " [word_inner]="Micrxsoft Word "
  [word_split]="Microsoft Wxrd " [excel_inner]="Micrxsoft Excel" [word_end]="Microsoft Worx"
  [excel_miss]="Microsoft Fxcel" [word_ends]="Md" [sparse]="MidxxxxxxxW" [dense]="Mi?W??d"
  [pairs]="MiMiMiMiMiW?WdWdWdWd?d"
)
body_order=(plain all_m all_t prefix word_cut excel_cut word_miss word_inner word_split
  excel_inner word_end excel_miss word_ends sparse dense pairs)
declare -A labels
for body in "${body_order[@]}"; do labels[$body]="\"${bodies[$body]}\""; done
labels[plain]="without a marker byte"
searches=(default avx2 sse2 portable)
declare -A search_labels=([default]="scan" [avx2]="scan, AVX2" [sse2]="scan, SSE2"
  [portable]="scan, portable")
contenders=()
for body in "${body_order[@]}"; do
  candidate "${bodies[$body]}" "$work/$body.bin"
  eval "cat_$body() { cat \"$work/$body.bin\"; }"
  contenders+=("cat_$body")
  for search in "${searches[@]}"; do
    if [ "$search" = default ]; then
      eval "scan_${search}_$body() { \"$identify\" --kind \"$work/$body.bin\"; }"
    else
      eval "scan_${search}_$body() { QORVINTA_MARKER_SEARCH=$search \"$identify\" --kind \"$work/$body.bin\"; }"
    fi
    contenders+=("scan_${search}_$body")
  done
done
# A run takes tens of milliseconds, so that more rounds cost little and steady the medians.
measure "$scan_runs" "${contenders[@]}"

echo "100 MB compound-file candidates                         median       minimum"
for body in "${body_order[@]}"; do
  row "cat, body ${labels[$body]}" "cat_$body"
  for search in "${searches[@]}"; do
    row "${search_labels[$search]}, body ${labels[$body]}" "scan_${search}_$body"
  done
done
echo

ratio "scan, body ${labels[plain]} / cat" scan_default_plain cat_plain max 1.15
for body in "${body_order[@]}"; do
  [ "$body" = plain ] || ratio "scan, body ${labels[$body]} / cat" "scan_default_$body" "cat_$body" max 1.50
done
for body in "${body_order[@]}"; do
  ratio "scan, SSE2, body ${labels[$body]} / cat" "scan_sse2_$body" "cat_$body" max 2.00
done
for body in "${body_order[@]}"; do
  ratio "scan, AVX2, body ${labels[$body]} / cat" "scan_avx2_$body" "cat_$body" info
done
for body in "${body_order[@]}"; do
  ratio "scan, portable, body ${labels[$body]} / cat" "scan_portable_$body" "cat_$body" info
done
rm -f "$work"/*.bin
# The floor of an exact scan whose cost does not depend on the bytes (every byte of both
# markers compared at every position, no branch but the loop's), at each vector width,
# against reading the file in the scan's blocks as cat does: bench/classify_bench.cpp, in
# one process.
if [ -x build/bench/qorvinta-bench ]; then
  build/bench/qorvinta-bench --benchmark_filter='ReadLikeCat|ExactScanFloor' \
    --benchmark_repetitions=7 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ { name = $1; sub(/_median$/, "", name); t[name] = $2 }
         END { read = t["BM_ReadLikeCat"]
               for (w = 16; w <= 64; w *= 2) {
                 n = "BM_ExactScanFloor/" w
                 if (read > 0 && (n in t)) {
                   printf "  floor of an exact scan, %d positions a step / reading: %.2f x (%s ms / %s ms)\n", w, t[n] / read, t[n], read
                 }
               } }'
fi
fi

# Python: identify_many against the C call it wraps, on the list of real files.
if part python; then
read -r _ _ _ by_median by_minimum < <("$python" python/bench/identify_many_bench.py build \
  --list "$work/real.list" --jobs "$cores" --rounds "$python_runs" --ratios)
judge "Python identify_many -j $cores / its C call" "$by_median" "$by_minimum" max 1.20
fi

# Dask on clusters of 1 to $cores workers against identify_many in one process, on the tree.
if part dask && [ "$dask_runs" -gt 0 ]; then
  echo "Dask on one machine, the bench's tree"
  "$python" python/bench/dask_bench.py build --tree "$work/tree" --rounds "$dask_runs" \
    2>/dev/null > "$work/dask"
  sed -n '/^workers  /,/^$/p' "$work/dask"
  while read -r _ workers _ by_median by_minimum; do
    if [ "$workers" -eq "$cores" ]; then
      judge "Dask identify_tree, $workers workers / identify_many" "$by_median" "$by_minimum" \
        max 2.00
    elif [ "$workers" -ge 4 ]; then
      # More files per second than one process: a ratio of times below 1.
      judge "Dask identify_tree, $workers workers / identify_many" "$by_median" "$by_minimum" \
        max 1.00
    else
      judge "Dask identify_tree, $workers workers / identify_many" "$by_median" "$by_minimum" info
    fi
  done < <(grep '^workers [0-9]' "$work/dask")
fi

# The second opinion. The sample takes every n-th of all such files under both folders, so
# that every part of the trees counts as much as it holds. qorvinta-identify runs with its
# own MIME package in the database, as an install puts it there (in a data folder of its
# own here, so that nothing of the system changes).
if part guess; then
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
echo
# The same count of unknown files, or fewer, as a ratio of at least 1.
judge "--guess: files with a specific type / file's" \
  "$(awk -v n="$sample_count" -v a="$unknown_ours" -v b="$unknown_file" \
     'BEGIN { printf "%.4f", (n - a) / (n - b) }')" "-" min 1
ratio "file --mime-type / --guess -j 1" file_sample guess_one min 10
fi

echo "ratios (of medians; of minimums in brackets)"
printf '%s\n' "${ratios[@]}"
echo
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end; processor time the host took" \
  "(steal): $(stolen_since "$cpu_at_start") of the whole run"
if [ "$failed" -eq 0 ]; then echo "every goal met"; else echo "goals not met: $failed"; fi
