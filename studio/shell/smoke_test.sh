#!/usr/bin/env bash
# The real window under Xvfb, driven through WebKitWebDriver: it starts,
# serves its page under the content security policy and answers the bridge.
# Usage: smoke_test.sh PATH/TO/tessil-studio-automation [SCREENSHOT.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# No session bus and no accessibility bus: nothing may outlive the run.
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" node "$here/smoke_test.mjs" "$@"
