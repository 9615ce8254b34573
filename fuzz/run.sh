#!/usr/bin/env bash
# Runs each fuzz target for SECONDS seconds (default 10), from a corpus kept in
# build-fuzz/corpus/, and stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
dir=build-fuzz
for target in classify_fuzz ini_fuzz names_fuzz; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus"
  dict=()
  case $target in
    classify_fuzz) dict=(-dict=fuzz/markers.dict) ;;
    ini_fuzz) dict=(-dict=fuzz/ini.dict) ;;
  esac
  echo "== $target for ${seconds}s"
  log="$dir/$target.log"
  mkdir -p "$dir/artifacts"
  if ! "$dir/fuzz/$target" "${dict[@]}" -max_total_time="$seconds" -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$corpus" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "$target found a failure; the input is in $dir/artifacts/" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
