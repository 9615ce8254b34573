#!/usr/bin/env bash
# Fails when a C or C++ file of the project is not as clang-format (with the project's
# .clang-format) would write it.
# Usage: check_format.sh [SOURCE_FOLDER]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
if ! command -v clang-format >/dev/null; then
  echo "check_format.sh: clang-format is not installed" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked and new files alike; one deleted in the work tree is gone from the list below.
  mapfile -d '' listed < <(git ls-files -z --cached --others --exclude-standard -- \
    '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
  files=()
  for file in "${listed[@]}"; do
    [[ -f $file ]] && files+=("$file")
  done
else
  # An unpacked copy without its history: everything but the build folders.
  mapfile -d '' files < <(find . \( -name 'build*' -prune \) -o -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0)
fi
# clang-format names each file and line that differs.
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "check_format.sh: not clang-format clean; clang-format -i fixes the files above" >&2
  exit 1
fi
