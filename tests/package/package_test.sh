#!/usr/bin/env bash
# Checks the Debian package that make package built: its name and fields, that it holds
# exactly what the install rules install, stripped programs, its dependencies, valid desktop
# files, and no lintian errors (the warnings are listed).
# Usage: package_test.sh PACKAGE_DIR
set -euo pipefail
dir=$1
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

version=$(sed -n 's/^project(qorvinta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$dir/qorvinta_${version}-1_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }
echo "package: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qorvinta ] || fail "Package is $(field Package)"
[ "$(field Version)" = "${version}-1" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
for dep in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-ipafont-gothic; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/pkg"

# Exactly what the install rules of the programs install, under /usr (the library and the
# Python package are not part of this package).
DESTDIR="$work/installed" cmake --install "$dir" --prefix /usr --component Unspecified >/dev/null
(cd "$work/pkg" && find . ! -type d | sort) >"$work/packed"
(cd "$work/installed" && find . ! -type d | sort) >"$work/expected"
if ! diff -u "$work/expected" "$work/packed"; then
  fail "the package does not hold what the install rules install"
fi
for file in \
  ./usr/bin/qorvinta \
  ./usr/bin/qorvinta-identify \
  ./usr/share/applications/qorvinta.desktop \
  ./usr/share/metainfo/org.qorvinta.qorvinta.metainfo.xml \
  ./usr/share/qorvinta/QORVINTA.html \
  ./usr/share/doc/qorvinta/copyright \
  ./usr/share/doc/qorvinta/changelog.Debian.gz \
  ./usr/share/icons/hicolor/scalable/apps/qorvinta.svg \
  ./usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/qorvinta.png; do
  grep -qxF "$file" "$work/packed" || fail "missing $file"
done
echo "files:"
sed 's/^/  /' "$work/packed"
grep -q '^\./usr/share/man/' "$work/packed" && echo "(man pages included)"
grep -v '^\./usr/' "$work/packed" && fail "files outside /usr"

for program in qorvinta qorvinta-identify; do
  file -b "$work/pkg/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
[ "$("$work/pkg/usr/bin/qorvinta" --version)" = "qorvinta $version" ] ||
  fail "qorvinta --version does not say $version"

desktop-file-validate "$work/pkg/usr/share/applications/qorvinta.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$work/pkg/usr/share/metainfo/org.qorvinta.qorvinta.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q "<release version=\"$version\"" \
  "$work/pkg/usr/share/metainfo/org.qorvinta.qorvinta.metainfo.xml" ||
  fail "the metainfo does not name release $version"

# lintian: no errors; the warnings and the rest are shown.
if ! lintian --fail-on error --display-info "$deb"; then
  fail "lintian reports errors"
fi

[ $failed -eq 0 ] && echo "package-test: all checks passed"
exit $failed
