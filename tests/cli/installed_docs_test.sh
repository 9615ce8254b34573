#!/usr/bin/env bash
# cmake --install puts the man pages of both programs (English and Japanese) and the bash
# completions where man and bash-completion look for them, and man shows each page.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
show() {  # as man -l shows a page; mandoc where man-db is not installed
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$1" 2>/dev/null
  else
    mandoc -T utf8 "$1" 2>/dev/null
  fi
}
for page in man1/qorvinta-identify.1 man1/qorvinta.1 ja/man1/qorvinta-identify.1 ja/man1/qorvinta.1; do
  file=$prefix/share/man/$page.gz
  if [[ ! -f $file ]]; then
    echo "missing: share/man/$page.gz"
    status=1
  elif ! show "$file" | grep -q '^QORVINTA'; then
    echo "man does not show share/man/$page.gz"
    status=1
  fi
done
for program in qorvinta-identify qorvinta; do
  [[ -f $prefix/share/bash-completion/completions/$program ]] || {
    echo "missing: share/bash-completion/completions/$program"
    status=1
  }
done
exit $status
