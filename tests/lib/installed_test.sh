#!/usr/bin/env bash
# Installs the library and the Python package into fresh prefixes, then uses them as a user
# would: the project in tests/consumer built against the installed files both through
# CMake's package files and through pkg-config, and the package imported from the prefix
# alone (no build tree, no LD_LIBRARY_PATH). A prefix that is the user's base folder puts
# the package where that user's Python looks without being told.
# Arguments: build folder, source folder, library folder under the prefix, the Python
# interpreter, the project's version, then extra C compiler flags.
set -euo pipefail
build=$1 source=$2 libdir=$3 python=$4 version=$5
shift 5

work=$(mktemp -d "${TMPDIR:-/tmp}/qorvinta-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
install_into() {
  cmake --install "$build" --prefix "$1" --component library >/dev/null
  cmake --install "$build" --prefix "$1" --component python >/dev/null
}
prefix=$work/prefix
install_into "$prefix"

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
modversion=$(pkg-config --modversion qorvinta)
[ "$modversion" = "$version" ] || { echo "pkg-config gives version $modversion"; exit 1; }
cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$*" -DCMAKE_EXE_LINKER_FLAGS="$*" >/dev/null
found=$(sed -n 's/^qorvinta_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
[ "$found" = "$prefix/$libdir/cmake/qorvinta" ] || { echo "find_package found '$found'"; exit 1; }
cmake --build "$work/consumer" >/dev/null
mkdir "$work/files"
for program in user_with_cmake_package user_with_pkg_config; do
  LD_LIBRARY_PATH="$prefix/$libdir" "$work/consumer/$program" "$work/files" ||
    { echo "$program failed"; exit 1; }
done

# The package must load the installed library, found from its own place.
check_import='
import sys
import qorvinta, qorvinta._native as native
assert qorvinta.__file__.startswith(sys.argv[1]), qorvinta.__file__
assert native.lib._name.startswith(sys.argv[1]), native.lib._name
assert qorvinta.identify_bytes(b"GIF89a\x00").label == "gif"
assert qorvinta.__version__ == sys.argv[2], qorvinta.__version__
'
pydir=$("$python" "$source/cmake/python_purelib.py" "$prefix")
# shellcheck disable=SC2086  # QORVINTA_PYTHON_ENV: NAME=VALUE words for a sanitizer build
env ${QORVINTA_PYTHON_ENV:-} "$python" -I -c "import sys; sys.path.insert(0, sys.argv.pop(1))
$check_import" "$pydir" "$prefix/" "$version"

# As `cmake --install build --prefix ~/.local` does for a user: the user site, unaided.
# The user's base folder is PYTHONUSERBASE when set (~/.local otherwise), at install time
# as at run time.
userbase=$work/userbase
PYTHONUSERBASE=$userbase install_into "$userbase"
# shellcheck disable=SC2086
(cd "$work" && env -u PYTHONPATH -u PYTHONNOUSERSITE PYTHONUSERBASE="$userbase" \
  ${QORVINTA_PYTHON_ENV:-} "$python" -c "$check_import" "$userbase/" "$version")
echo "installed library, header, pkg-config file, CMake package and Python package work"
