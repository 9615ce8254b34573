#!/usr/bin/env bash
# Checks the Debian packages that make package built, the way Debian checks packages: what
# each holds and needs, lintian (pedantic), the autopkgtest suite of debian/tests against
# the installed packages, and install, upgrade and purge in a throwaway Debian root.
# Usage: package_test.sh PACKAGE_DIR
# PREVIOUS_DEBS=FOLDER names the packages to upgrade from (default: PACKAGE_DIR/previous,
# what the build before left); the upgrade is skipped, saying so, when there are none.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=$(realpath "$1")
previous=${PREVIOUS_DEBS:-$dir/previous}
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
section() { printf '\n== %s\n' "$*"; }

version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}
arch=$(dpkg --print-architecture)
packages=(qorvinta qorvinta-identify libqorvinta1 libqorvinta-dev python3-qorvinta)
declare -A deb
for package in "${packages[@]}"; do
  [[ $package == python3-* ]] && package_arch=all || package_arch=$arch
  deb[$package]=$dir/${package}_${version}_${package_arch}.deb
  [[ -f ${deb[$package]} ]] || { echo "FAIL: no ${deb[$package]}" >&2; exit 1; }
done
changes=$dir/qorvinta_${version}_${arch}.changes

section "fields and contents"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
names_of() { tr ',|' '\n\n' | sed 's/^ *//; s/[ :].*//' | sed '/^$/d'; }
for package in "${packages[@]}"; do
  [[ $(field "$package" Version) == "$version" ]] || fail "$package: Version $(field "$package" Version)"
  echo "$package Depends: $(field "$package" Depends)"
  dpkg-deb -x "${deb[$package]}" "$work/$package"
  (cd "$work/$package" && find . ! -type d | sort) >"$work/$package.files"
done
field qorvinta-identify Depends | names_of | grep -E '^(libqt|qt6|fonts-)' &&
  fail "qorvinta-identify depends on Qt or a font"
for dep in libqt6widgets6 libqt6gui6 fonts-ipafont-gothic; do
  field qorvinta Depends | names_of | grep -qxF "$dep" || fail "qorvinta: Depends lacks $dep"
done
field python3-qorvinta Depends | names_of | grep -qxF libqorvinta1 ||
  fail "python3-qorvinta does not depend on libqorvinta1"
field python3-qorvinta Suggests | names_of | grep -qxF python3-distributed ||
  fail "python3-qorvinta does not suggest python3-distributed"
[[ $(field libqorvinta-dev Depends) == *"libqorvinta1 (= $version)"* ]] ||
  fail "libqorvinta-dev does not depend on its own libqorvinta1"
[[ $(field qorvinta-identify Replaces) == *"qorvinta (<< "* ]] ||
  fail "qorvinta-identify does not take over the command line's files from qorvinta"
# GIO is loaded at run time: the command line and the library work without GLib, and guess
# from the shared MIME database where it is installed.
for package in qorvinta-identify libqorvinta1; do
  field "$package" Depends | names_of | grep -E '^(libglib|shared-mime-info)' &&
    fail "$package depends on GLib or the MIME database, which it loads only when there"
  for recommended in libglib2.0-0 shared-mime-info; do
    field "$package" Recommends | names_of | grep -qxF "$recommended" ||
      fail "$package does not recommend $recommended"
  done
done

expect_files() {  # package, then the files it must hold
  local package=$1 file
  shift
  for file in "$@"; do
    grep -qxF "./$file" "$work/$package.files" || fail "$package lacks $file"
  done
}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect_files qorvinta usr/bin/qorvinta usr/share/applications/qorvinta.desktop \
  usr/share/metainfo/org.qorvinta.qorvinta.metainfo.xml usr/share/qorvinta/QORVINTA.html \
  usr/share/man/man1/qorvinta.1.gz usr/share/man/ja/man1/qorvinta.1.gz \
  usr/share/bash-completion/completions/qorvinta usr/share/icons/hicolor/scalable/apps/qorvinta.svg \
  usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/qorvinta.png
expect_files qorvinta-identify usr/bin/qorvinta-identify usr/share/man/man1/qorvinta-identify.1.gz \
  usr/share/man/ja/man1/qorvinta-identify.1.gz usr/share/bash-completion/completions/qorvinta-identify \
  usr/share/mime/packages/qorvinta.xml
cmp -s mime/qorvinta.xml "$work/qorvinta-identify/usr/share/mime/packages/qorvinta.xml" ||
  fail "qorvinta-identify's MIME package differs from mime/qorvinta.xml"
# The database itself is built on the installed system by shared-mime-info's trigger: a
# package that ships a part of it overwrites what the trigger made.
grep '^\./usr/share/mime/' "$work"/*.files | grep -v ':\./usr/share/mime/packages/' &&
  fail "a package holds files of the generated MIME database"
expect_files libqorvinta1 "usr/lib/$multiarch/libqorvinta.so.1"
soname_target=$(readlink "$work/libqorvinta1/usr/lib/$multiarch/libqorvinta.so.1" || true)
if [[ $soname_target == libqorvinta.so.1.* ]]; then
  expect_files libqorvinta1 "usr/lib/$multiarch/$soname_target"
else
  fail "libqorvinta.so.1 is no link to the library beside it (it names '$soname_target')"
fi
expect_files libqorvinta-dev usr/include/qorvinta.h "usr/lib/$multiarch/libqorvinta.so" \
  "usr/lib/$multiarch/pkgconfig/qorvinta.pc" "usr/lib/$multiarch/cmake/qorvinta/qorvinta-config.cmake" \
  "usr/lib/$multiarch/cmake/qorvinta/qorvinta-config-version.cmake"
expect_files python3-qorvinta usr/lib/python3/dist-packages/qorvinta/__init__.py \
  "usr/lib/python3/dist-packages/qorvinta-$upstream.dist-info/METADATA"
for package in "${packages[@]}"; do
  expect_files "$package" "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.Debian.gz"
  grep -v '^\./usr/' "$work/$package.files" && fail "$package: files outside /usr"
done
duplicates=$(cat "$work"/*.files | grep -v '^\./usr/share/doc/' | sort | uniq -d)
[[ -z $duplicates ]] || fail "files in two packages: $duplicates"
for program in qorvinta/usr/bin/qorvinta qorvinta-identify/usr/bin/qorvinta-identify; do
  file -b "$work/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
[[ $("$work/qorvinta/usr/bin/qorvinta" --version) == "qorvinta $upstream" ]] ||
  fail "qorvinta --version does not say $upstream"
desktop-file-validate "$work/qorvinta/usr/share/applications/qorvinta.desktop" ||
  fail "desktop-file-validate"
metainfo=$work/qorvinta/usr/share/metainfo/org.qorvinta.qorvinta.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$upstream\"" "$metainfo" || fail "the metainfo does not name $upstream"

section "lintian --pedantic"
# No error and no warning; what debian/*.lintian-overrides explains is shown as overridden.
lintian --pedantic --display-info --show-overrides --fail-on error,warning "$changes" \
  "$dir/source/qorvinta_$version.dsc" ||
  fail "lintian reports errors or warnings"

section "autopkgtest (debian/tests) against the installed packages"
# The null testbed is this machine: the packages are installed for the suite, then purged
# again unless they were installed before.
installed_before=$(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { print $2 }' || true)
source_tree=$(ls -d "$dir"/qorvinta-"$upstream")
remove=()
for package in "${packages[@]}"; do
  grep -qxF "$package" <<<"$installed_before" || remove+=("$package")
done
purge_ours() {
  [[ ${#remove[@]} -gt 0 ]] || return 0
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${remove[@]}" >/dev/null ||
    fail "purging ${remove[*]} after autopkgtest"
  remove=()
}
# Also when the run is broken off.
trap 'purge_ours; rm -rf "$work"' EXIT
# The machine may be shared: apt waits for another's dpkg instead of failing at once. And
# Debian's own programs run the suite, not those of a user's PATH (pyenv, a virtual
# environment).
printf 'DPkg::Lock::Timeout "600";\n' >"$work/apt.conf"
export APT_CONFIG=$work/apt.conf
status=0
PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  autopkgtest --output-dir "$work/autopkgtest" "${deb[@]}" "$source_tree/" -- null || status=$?
# 0: all passed; 2: some were skipped (none is marked skippable); anything else failed.
[[ $status -eq 0 ]] || fail "autopkgtest exits with $status"
purge_ours

section "install, upgrade and purge in a throwaway root"
if ! command -v mmdebstrap >/dev/null; then
  echo "SKIPPED: mmdebstrap is not installed"
else
  mkdir "$work/debs" "$work/debs/previous"
  cp "${deb[@]}" "$work/debs/"
  if compgen -G "$previous/*.deb" >/dev/null; then
    cp "$previous"/*.deb "$work/debs/previous/"
  else
    echo "no packages to upgrade from in $previous: the upgrade is skipped"
  fi
  cp tests/package/clean_root_test.sh "$work/debs/"
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if ! mmdebstrap --variant=apt --quiet \
    --customize-hook="cp -r '$work/debs' \"\$1/tmp/qorvinta\"" \
    --customize-hook='chroot "$1" bash /tmp/qorvinta/clean_root_test.sh' \
    "$codename" /dev/null; then
    fail "install, upgrade or purge in a clean $codename root"
  fi
fi

echo
[[ $failed -eq 0 ]] && echo "package-test: all checks passed"
exit $failed
