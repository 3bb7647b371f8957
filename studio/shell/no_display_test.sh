#!/usr/bin/env bash
# Without a display the shell cannot be built: exactly one line on standard
# error, nothing on standard output, exit status 1.
# Usage: no_display_test.sh PATH/TO/tessil-studio
set -uo pipefail
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY "$1" >"$out" 2>"$err"
status=$?
expected='STUDIO_RUNTIME_FAILURE: The desktop runtime could not start.'
if [[ $status -ne 1 || -s $out || "$(cat "$err")" != "$expected" || $(wc -l <"$err") -ne 1 ]]; then
  echo "status $status; stdout: $(cat "$out"); stderr: $(cat "$err")"
  exit 1
fi
