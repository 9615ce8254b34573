#!/usr/bin/env bash
# qorvinta-identify --help (English and Japanese) and the OPTIONS section of its manual
# pages (English and Japanese) name the same options, short and long.
# Usage: help_and_page_options_test.sh PROGRAM PAGE...
set -u
program=$1
shift
failures=0
options() { grep -oE -- '(^|[ ,"])--?[a-z0-9][a-z0-9-]*|(^| )--( |$)' | tr -d ' ,"' | sort -u | paste -sd ' '; }
# The option lines of the help: two blanks, then the option and its other name.
from_help() { LC_ALL=$1 LANG= LC_MESSAGES= "$program" --help | sed -n 's/^  \(-[^ ].*\)/\1/p' |
  sed 's/  .*//' | options; }
# The tags of the OPTIONS section (the fourth: NAME, SYNOPSIS, DESCRIPTION, OPTIONS):
# the line after each .TP.
from_page() {
  awk '/^\.SH/ { section++ } section == 4 && previous == ".TP" { print } { previous = $0 }' "$1" |
    sed 's/\\-/-/g; s/\\f[BIR]//g' | options
}
expected=$(from_help C)
[[ -n $expected ]] || { echo "FAIL: no options in --help"; exit 1; }
japanese=$(from_help ja_JP.UTF-8)
[[ $japanese == "$expected" ]] || {
  echo "FAIL: Japanese --help names '$japanese', English '$expected'"
  failures=$((failures + 1))
}
for page in "$@"; do
  got=$(from_page "$page")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: $page names '$got', --help '$expected'"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
