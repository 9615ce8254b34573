#!/usr/bin/env bash
# The bash completions of qorvinta-identify and qorvinta, run through bash-completion's own
# helpers as bash runs them: options after a dash, file names elsewhere (names with blanks
# kept whole), a file name or a number after the options that take one, in both the
# "--opt value" and "--opt=value" forms; the same long options as each program's help.
# Usage: completion_test.sh IDENTIFY_COMPLETION IDENTIFY_PROGRAM QORVINTA_COMPLETION
#        [QORVINTA_PROGRAM]
set -u
helpers=/usr/share/bash-completion/bash_completion
if [[ ! -f $helpers ]]; then
  echo "bash-completion is missing (scripts/setup.sh installs it)"
  exit 1
fi
source "$helpers"
source "$1"
source "$3"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
touch 'two words.txt' 'list.txt' 'other'
failures=0

# Completes the last of the given words as bash does: the line is split at blanks and, as
# COMP_WORDBREAKS says, at '=' too ("--jobs=2" is three words: "--jobs", "=", "2").
complete_line() {  # the completion function, then the words of the command line
  local function=$1 word
  shift
  COMP_WORDS=()
  for word in "$@"; do
    if [[ $word == --*=* ]]; then
      COMP_WORDS+=("${word%%=*}" "=" "${word#*=}")
    else
      COMP_WORDS+=("$word")
    fi
  done
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|'
}

expect() {  # expected (sorted, joined with |), the completion function, then the words
  local expected=$1
  shift
  local got
  got=$(complete_line "$@")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: ${*:2} -> '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

cpus=$(_ncpus)
identify=(_qorvinta_identify qorvinta-identify)
expect '--jobs|--journal|--jsonl' "${identify[@]}" --j
expect '--mime-type|--mismatch' "${identify[@]}" --mi
expect '--dry-run' "${identify[@]}" --fix --dr
expect 'two words.txt' "${identify[@]}" --kind tw
expect 'list.txt|other|two words.txt' "${identify[@]}" -f ''
expect 'list.txt|other|two words.txt' "${identify[@]}" --files-from=''
expect 'list.txt' "${identify[@]}" --files-from=l
expect 'list.txt' "${identify[@]}" --undo l
expect 'list.txt' "${identify[@]}" --journal=li
expect "$cpus" "${identify[@]}" --jobs ''
expect "$cpus" "${identify[@]}" --jobs=''
expect "$cpus" "${identify[@]}" -j ''
expect '' "${identify[@]}" --kind=''
expect '' "${identify[@]}" -- --k
expect 'other' "${identify[@]}" -r ot
expect 'other' "${identify[@]}" --jobs=2 ot

desktop=(_qorvinta qorvinta)
expect '--|--help|--version' "${desktop[@]}" --
expect '--help' "${desktop[@]}" --h
expect 'two words.txt' "${desktop[@]}" tw
expect 'list.txt|other|two words.txt' "${desktop[@]}" -- ''
expect '' "${desktop[@]}" -- --h
# One file at most.
expect '' "${desktop[@]}" other ''
expect '' "${desktop[@]}" -- other ''

# Each completion offers every long option its program's help names, and no other.
long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u | paste -sd ' '; }
same_options() {  # completion function, program name, the program
  local helped completed
  helped=$(LC_ALL=C "$3" --help | long_options)
  completed=$(complete_line "$1" "$2" -- | tr '|' '\n' | grep -v '^--$' | long_options)
  if [[ $helped != "$completed" ]]; then
    echo "FAIL: $2: options of --help '$helped', of the completion '$completed'"
    failures=$((failures + 1))
  fi
}
same_options _qorvinta_identify qorvinta-identify "$2"
[[ -n ${4:-} ]] && same_options _qorvinta qorvinta "$4"
exit $((failures > 0))
