#!/usr/bin/env bash
# Configures a build folder with CMake and Ninja, and configures it again whenever it is asked
# for other arguments than those it was last configured with (another build type, warnings as
# errors on or off), so that what make is told is what gets built.
# Usage: configure.sh BUILD_FOLDER CMAKE_ARGUMENT...
set -euo pipefail
build=$1
shift
source=$(cd "$(dirname "$0")/.." && pwd)
stamp=$build/qorvinta-configured-with
wanted=$(printf '%s\n' "$@")
if [[ -f $build/build.ninja && -f $stamp && "$(cat "$stamp")" == "$wanted" ]]; then
  exit 0
fi
cmake -S "$source" -B "$build" -G Ninja "$@"
printf '%s\n' "$@" >"$stamp"
