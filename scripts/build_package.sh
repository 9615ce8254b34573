#!/usr/bin/env bash
# Builds the Debian packages from a copy of the source tree in PACKAGE_DIR, as Debian
# builds them (dpkg-buildpackage -us -uc -b), so that the packages and the build's leftovers
# land in PACKAGE_DIR and not beside the clone. The packages of the build before are kept in
# PACKAGE_DIR/previous/ for the upgrade test.
# Usage: build_package.sh PACKAGE_DIR JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1 jobs=$2
version=$(dpkg-parsechangelog -S Version)
source="$out/qorvinta-${version%-*}"

mkdir -p "$out"
if compgen -G "$out/*.deb" >/dev/null; then
  rm -rf "$out/previous"
  mkdir "$out/previous"
  mv "$out"/*.deb "$out/previous/"
fi
rm -rf "$source" "$out"/*.changes "$out"/*.buildinfo
mkdir -p "$source"
# What a fresh clone holds: the tracked files and the new ones, not what .gitignore names.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' name; do [[ -e $name ]] && printf '%s\0' "$name"; done |
    tar --null -T - -cf - | tar -C "$source" -xf -
else
  tar --exclude='./build*' -cf - . | tar -C "$source" -xf -
fi

# The source package as well (lintian checks debian/ in it): the orig tarball is the tree
# without debian/, the source package is built from a pristine copy of the tree.
upstream=${version%-*}
rm -rf "$out/source"
mkdir "$out/source"
tar -C "$out" --exclude="qorvinta-$upstream/debian" --sort=name --owner=0 --group=0 \
  --mtime=@0 -cJf "$out/source/qorvinta_$upstream.orig.tar.xz" "qorvinta-$upstream"
cp -r "$source" "$out/source/"
(cd "$out/source" && dpkg-source -b "qorvinta-$upstream" >/dev/null && rm -rf "qorvinta-$upstream")

cd "$source"
dpkg-checkbuilddeps
# Debian's own tools only, as on a build daemon: no interpreter of a user's PATH (pyenv,
# a virtual environment) takes the place of the system's.
PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DEB_BUILD_OPTIONS="parallel=$jobs noautodbgsym${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" \
  dpkg-buildpackage -us -uc -b
cd - >/dev/null
ls "$out"/*.deb
