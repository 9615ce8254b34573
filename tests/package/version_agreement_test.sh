#!/usr/bin/env bash
# The documents that carry the version by hand (Debian's changelog, the manual pages, the
# help page, the metainfo's newest release) name the version of project(VERSION), which the
# code takes from its generated header.
# Usage: version_agreement_test.sh SOURCE_FOLDER VERSION
set -u
source=$1 version=$2
failures=0
expect() {  # what, the version found
  if [[ $2 != "$version" ]]; then
    echo "FAIL: $1 says '$2', the project is $version"
    failures=$((failures + 1))
  fi
}

# The newest entry's upstream part: the version without its Debian revision.
debian=$(sed -n '1s/^qorvinta (\([^)]*\)).*/\1/p' "$source/debian/changelog")
expect debian/changelog "${debian%-*}"
for page in man/man1/qorvinta.1 man/man1/qorvinta-identify.1 man/ja/man1/qorvinta.1 \
  man/ja/man1/qorvinta-identify.1; do
  expect "$page" "$(sed -n 's/^\.TH .* "Qorvinta \([^"]*\)".*/\1/p' "$source/$page")"
done
expect "help/QORVINTA.html heading" \
  "$(sed -n 's|^<h1>コルビンタ Version \(.*\)</h1>$|\1|p' "$source/help/QORVINTA.html")"
expect "help/QORVINTA.html [Version] row" \
  "$(sed -n 's|.*最初の起動時に書かれるバージョン（\(.*\)）.*|\1|p' "$source/help/QORVINTA.html")"
expect "the metainfo's newest release" \
  "$(grep -o -m1 '<release version="[^"]*"' "$source/desktop/org.qorvinta.qorvinta.metainfo.xml" |
    sed 's/.*"\(.*\)"/\1/')"
exit $((failures > 0))
