#!/usr/bin/env bash
# `pip install ./python` as a user runs it in a virtual environment: the package gets the
# project's version as its distribution's, and loads the library by its soname (here the
# built one, through LD_LIBRARY_PATH, where an installed one would be found by the loader).
# Arguments: source folder, the folder of the built library, the Python interpreter, the
# project's version.
set -euo pipefail
source=$1 library_dir=$2 python=$3 version=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/qorvinta-pip-XXXXXX")
trap 'rm -rf "$work"' EXIT
# pip builds in the source folder: a copy keeps the clone clean and lets two runs be.
mkdir "$work/source"
cp -r "$source/python" "$source/CMakeLists.txt" "$work/source/"
rm -rf "$work/source/python/build" "$work/source/python/"*.egg-info
"$python" -m venv --without-pip --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation \
  --disable-pip-version-check "$work/source/python"

cd "$work"
# shellcheck disable=SC2086  # QORVINTA_PYTHON_ENV: NAME=VALUE words for a sanitizer build
env -u PYTHONPATH LD_LIBRARY_PATH="$library_dir" ${QORVINTA_PYTHON_ENV:-} \
  "$work/venv/bin/python" -c '
import sys, importlib.metadata
import qorvinta, qorvinta._native as native
assert qorvinta.__file__.startswith(sys.argv[1]), qorvinta.__file__
assert native.lib._name == "libqorvinta.so.1", native.lib._name
assert importlib.metadata.version("qorvinta") == sys.argv[2], importlib.metadata.version("qorvinta")
assert qorvinta.__version__ == sys.argv[2], qorvinta.__version__
assert qorvinta.identify_bytes(b"GIF89a\x00").label == "gif"
# Only qorvinta.dask needs more: distributed, as the extra "dask".
requires = [r.replace(" ", "") for r in importlib.metadata.requires("qorvinta") or []]
assert requires == ["distributed;extra=='"'"'dask'"'"'"] or requires == ['"'"'distributed;extra=="dask"'"'"'], requires
' "$work/venv/" "$version"
echo "pip installs the package into a virtual environment, version $version"
