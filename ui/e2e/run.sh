#!/usr/bin/env bash
# End-to-end tests in the real window: an X server (xvfb), WebKitWebDriver and the
# automation build of the program. Usage: e2e/run.sh PATH/TO/tessil-studio-automation
# Screenshots of each main state go to $TESSIL_E2E_OUT, by default e2e-screenshots/ in the
# build tree beside the program's bin/.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH/TO/tessil-studio-automation" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
export TESSIL_E2E_BINARY=$(realpath "$1")
export TESSIL_E2E_OUT=${TESSIL_E2E_OUT:-$(dirname "$(dirname "$TESSIL_E2E_BINARY")")/e2e-screenshots}
# No session bus and no accessibility bus: nothing may outlive the run.
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
mkdir -p "$TESSIL_E2E_OUT"
echo "end-to-end screenshots: $TESSIL_E2E_OUT"
cd "$here/.."
exec xvfb-run -a -s "-screen 0 1440x960x24 -nolisten tcp" \
  npx --no-install vitest run --config e2e/vitest.config.ts
