#!/usr/bin/env bash
# Start-up benchmark: starts the real program RUNS times (default 10) under Xvfb through
# WebKitWebDriver and prints the median and spread of each start-up phase, from spawning
# the program to the header's "VERIFIED LOCAL" and to both editors built. With a REFERENCE
# build (another automation binary, e.g. of an earlier commit) the two start in turn and the
# ratio of their medians is printed: on a shared machine the ratio means more than the
# absolute figures. Figures, not a test: nothing here fails on a slow machine.
# Usage: bench/startup.sh PATH/TO/tessil-studio-automation [RUNS [REFERENCE]]
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/tessil-studio-automation [RUNS [REFERENCE]]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
# No session bus and no accessibility bus: nothing may outlive the run.
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1440x960x24 -nolisten tcp" node "$here/startup.mjs" "$(realpath "$1")" "${2:-10}" ${3:+"$(realpath "$3")"}
