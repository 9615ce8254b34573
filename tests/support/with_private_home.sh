#!/usr/bin/env bash
# Runs a command with a home of its own: HOME and the XDG base folders in a fresh temporary
# folder, removed afterwards, so that nothing the command runs writes into the user's own.
# The search lists XDG_CONFIG_DIRS and XDG_DATA_DIRS are left to the system's defaults.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/qorvinta-home-XXXXXX") || exit 1
trap 'chmod -R u+rwx "$home" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state" "$home/runtime"
chmod 700 "$home/runtime"
unset XDG_CONFIG_DIRS XDG_DATA_DIRS
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
  XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state \
  XDG_RUNTIME_DIR=$home/runtime "$@"
