#!/usr/bin/env bash
# Runs every fuzz target at once for SECONDS seconds (default 10), each from a corpus kept in
# DIR/corpus/ (DIR: the fuzz build, build-fuzz by default), and fails when any of them finds
# a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
dir=${2:-build-fuzz}
targets=(classify_fuzz ini_fuzz names_fuzz)
mkdir -p "$dir/artifacts"

declare -A pids
for target in "${targets[@]}"; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  dict=()
  case $target in
    classify_fuzz) dict=(-dict=fuzz/markers.dict) ;;
    ini_fuzz) dict=(-dict=fuzz/ini.dict) ;;
  esac
  "$dir/fuzz/$target" "${dict[@]}" -max_total_time="$seconds" -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$corpus" \
    >"$dir/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  log="$dir/$target.log"
  if ! wait "${pids[$target]}"; then
    tail -n 40 "$log" >&2
    echo "$target found a failure; the input is in $dir/artifacts/" >&2
    failed=1
    continue
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
exit "$failed"
