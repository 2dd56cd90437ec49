#!/bin/sh
# Runs a command (a CTest case that is no gtest program) with HOME and the XDG folders in a folder
# of its own under TMPDIR, removed when it ends, so nothing it starts writes into the home of
# whoever runs the tests. Its exit status is the command's.
#   run-with-own-home.sh PROGRAM [ARG ...]
home=$(mktemp -d "${TMPDIR:-/tmp}/ixor-home-XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/run" || exit 1
chmod 700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state \
  XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run "$@"
