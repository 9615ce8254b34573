#!/usr/bin/env bash
# Every man page must pass mandoc's lint without an error or a warning, and render.
set -u
if ! command -v mandoc >/dev/null; then
  echo "mandoc is missing (scripts/setup.sh installs it)"
  exit 1
fi
status=0
for page in "$@"; do
  messages=$(mandoc -T lint -W warning "$page" 2>&1)
  if [[ -n $messages ]]; then
    echo "$messages"
    status=1
  fi
  if ! mandoc -T utf8 "$page" >/dev/null 2>&1; then
    echo "$page does not render"
    status=1
  fi
done
exit $status
