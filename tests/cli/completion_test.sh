#!/usr/bin/env bash
# The bash completion of qorvinta-identify: options after a dash, file names elsewhere
# (names with blanks kept whole), a file name after the options that take one; the same long
# options as the program's help.
set -u
source "$1"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch 'two words.txt' 'list.txt' 'other'
failures=0

complete_line() {  # the words of the command line; the last is the one completed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qorvinta_identify
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|'
}

expect() {  # expected (sorted, joined with |), then the words
  local expected=$1
  shift
  local got
  got=$(complete_line "$@")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: $* -> '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

expect '--jobs|--journal|--jsonl' qorvinta-identify --j
expect '--mime-type|--mismatch' qorvinta-identify --mi
expect '--dry-run' qorvinta-identify --fix --dr
expect 'two words.txt' qorvinta-identify --kind tw
expect 'list.txt|other|two words.txt' qorvinta-identify -f ''
expect 'list.txt' qorvinta-identify --undo l
expect '' qorvinta-identify -- --k
expect 'other' qorvinta-identify -r ot
# -o filenames: a completed name with blanks is quoted, a folder gets its '/'.
[[ $(complete -p qorvinta-identify) == *"-o filenames"*_qorvinta_identify* ]] || {
  echo "FAIL: not registered for file names"
  failures=$((failures + 1))
}
# The completion offers every long option the program's help names, and no other.
long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u | paste -sd ' '; }
helped=$(LC_ALL=C "$2" --help | long_options)
completed=$(complete_line qorvinta-identify --  | tr '|' '\n' | grep -v '^--$' | long_options)
if [[ $helped != "$completed" ]]; then
  echo "FAIL: options of --help '$helped', of the completion '$completed'"
  failures=$((failures + 1))
fi
exit $((failures > 0))
