#!/usr/bin/env bash
# Compares qorvinta-identify, in one run, with a floor program that only opens, reads and
# closes each file, with libmagic's `file`, with itself on all cores, and (for the scan of
# a 100 MB compound file without a marker) with `cat`. Prints each ratio with its figures.
# Installs what it compares against (file, GNU time) and builds the project first.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v file >/dev/null || need+=(file)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}"
fi
make --no-print-directory build >/dev/null

identify=build/qorvinta-identify
floor=build/bench/qorvinta-floor
runs=${RUNS:-5}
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

# Wall time of one run of the command given, in nanoseconds.
time_ns() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}

# Best wall times, in seconds, of the contenders named by the functions given: each round
# runs every contender once, so that a busy moment of the machine falls on all of them
# alike. The first round warms the page cache and is not counted.
declare -A best
measure() {
  local round name t
  for round in $(seq 0 "$runs"); do
    for name in "$@"; do
      t=$(time_ns "$name")
      [ "$round" -eq 0 ] && continue
      if [ -z "${best[$name]:-}" ] || [ "$t" -lt "${best[$name]}" ]; then best[$name]=$t; fi
    done
  done
}
seconds() { awk -v ns="${best[$1]}" 'BEGIN { printf "%.4f", ns / 1e9 }'; }

# Peak resident memory of one run, in KiB.
peak_kib() {
  /usr/bin/time -f "%M" -o "$work/mem" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/mem"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cores=$(nproc)
echo "machine: $cores cores; $count files from /usr/share and /usr/lib below 2 MB; best of $runs rounds"
echo

run_floor() { "$floor" "$work/list"; }
run_one() { "$identify" --kind -j 1 -f "$work/list"; }
run_all() { "$identify" --kind -j "$cores" -f "$work/list"; }
run_file() { file -b --mime-type -f "$work/list"; }
measure run_floor run_one run_all
runs=1 measure run_file  # tens of seconds a run
t_floor=$(seconds run_floor)
t_one=$(seconds run_one)
t_all=$(seconds run_all)
t_file=$(seconds run_file)

m_floor=$(peak_kib "$floor" "$work/list")
m_one=$(peak_kib "$identify" --kind -j 1 -f "$work/list")
m_all=$(peak_kib "$identify" --kind -j "$cores" -f "$work/list")
m_file=$(peak_kib file -b --mime-type -f "$work/list")

printf '%-44s %9s s %9s KiB\n' "floor (open, read 2500 bytes, close)" "$t_floor" "$m_floor"
printf '%-44s %9s s %9s KiB\n' "qorvinta-identify --kind -j 1" "$t_one" "$m_one"
printf '%-44s %9s s %9s KiB\n' "qorvinta-identify --kind -j $cores" "$t_all" "$m_all"
printf '%-44s %9s s %9s KiB\n' "file -b --mime-type" "$t_file" "$m_file"
echo
echo "qorvinta -j 1 / floor:          $(ratio "$t_one" "$t_floor") x   (target at most 1.30)"
echo "file / qorvinta -j 1:           $(ratio "$t_file" "$t_one") x   (target at least 50)"
echo "qorvinta -j 1 / -j $cores:        $(ratio "$t_one" "$t_all") x   speed-up on $cores cores"
echo

# The compound-file scan: 100 MB starting with the magic and holding no marker.
candidate="$work/candidate.bin"
{ printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1'; head -c $((100 * 1000 * 1000 - 8)) /dev/zero | tr '\0' '\1'; } > "$candidate"
run_cat() { cat "$candidate"; }
run_scan() { "$identify" --kind "$candidate"; }
measure run_cat run_scan
t_cat=$(seconds run_cat)
t_scan=$(seconds run_scan)
m_cat=$(peak_kib cat "$candidate")
m_scan=$(peak_kib "$identify" --kind "$candidate")
printf '%-44s %9s s %9s KiB\n' "cat 100 MB > /dev/null" "$t_cat" "$m_cat"
printf '%-44s %9s s %9s KiB\n' "qorvinta-identify, 100 MB candidate" "$t_scan" "$m_scan"
echo
echo "scan / cat:                     $(ratio "$t_scan" "$t_cat") x   (target at most 1.50)"
