#!/usr/bin/env bash
# Installs the library and the Python package into a fresh prefix, then uses them as a user
# would: a C program built with the installed header and pkg-config, and the package
# imported from the prefix alone (no build tree, no LD_LIBRARY_PATH).
# Arguments: build folder, source folder, library folder and Python folder under the
# prefix, the Python interpreter, then extra C compiler flags.
set -euo pipefail
build=$1 source=$2 libdir=$3 pydir=$4 python=$5
shift 5

prefix=$(mktemp -d "${TMPDIR:-/tmp}/qorvinta-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" --component library >/dev/null
cmake --install "$build" --prefix "$prefix" --component python >/dev/null

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2207
flags=($(pkg-config --cflags qorvinta) $(pkg-config --libs qorvinta))
[ "$(pkg-config --modversion qorvinta)" != "" ]
cc -std=c99 -Wall -Wextra -pedantic -Werror "$@" -o "$prefix/program" \
  "$source/tests/lib/installed_program.c" "${flags[@]}"
mkdir "$prefix/work"
LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/program" "$prefix/work"

# The package must load the installed library, found from its own place.
# shellcheck disable=SC2086  # QORVINTA_PYTHON_ENV: NAME=VALUE words for a sanitizer build
env ${QORVINTA_PYTHON_ENV:-} "$python" -I -c '
import sys
sys.path.insert(0, sys.argv[1])
import qorvinta, qorvinta._native as native
assert qorvinta.__file__.startswith(sys.argv[2]), qorvinta.__file__
assert native.lib._name.startswith(sys.argv[2]), native.lib._name
assert qorvinta.identify_bytes(b"GIF89a\x00").label == "gif"
' "$prefix/$pydir" "$prefix/"
echo "installed library, header, pkg-config file and Python package work"
