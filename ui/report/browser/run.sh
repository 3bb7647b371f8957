#!/usr/bin/env bash
# The HTML report in a real browser. Usage: report/browser/run.sh REPORT_TOOL TESSIL
# Writes the report that TESSIL's `compare` makes of the fixture class
# (report/fixture/), then runs the browser suites on it (Chromium, and
# WebKitGTK's MiniBrowser); they write reports of spoilt documents with
# REPORT_TOOL (tessil_report_from_document).
# Screenshots go to $TESSIL_REPORT_SCREENSHOTS, by default report-screenshots/
# in the build tree.
set -euo pipefail
if [ $# -ne 2 ] || [ ! -x "$1" ]; then
  echo "usage: $0 REPORT_TOOL TESSIL" >&2
  exit 2
fi
for program in "${TESSIL_CHROMIUM:-/usr/bin/chromium}" "${TESSIL_CHROMEDRIVER:-/usr/bin/chromedriver}" \
  "${TESSIL_WEBKIT_DRIVER:-/usr/bin/WebKitWebDriver}" \
  "${TESSIL_MINI_BROWSER:-/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser}"; do
  if [ ! -x "$program" ]; then
    echo "$0: $program is missing; 'make deps' installs chromium, chromium-driver and webkit2gtk-driver" >&2
    exit 1
  fi
done
if [ -z "${DISPLAY:-}" ] && ! command -v xvfb-run > /dev/null; then
  echo "$0: the WebKitGTK suite needs a display or xvfb-run; 'make deps' installs xvfb" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "$1")
tessil=$(realpath "$2")
build=$(dirname "$(dirname "$tool")")
# The reports under test, in the build tree, made afresh each run (the
# suites run in place of this shell, so nothing is left to clean up after).
work=$build/report-browser
rm -rf "$work"
mkdir -p "$work"

export TESSIL_REPORT_FIXTURE="$work/fixture.html" TESSIL_REPORT_TOOL="$tool" TESSIL_REPORT_WORK="$work"
"$here/../fixture/make_document.sh" "$tessil" html "$TESSIL_REPORT_FIXTURE"

export TESSIL_REPORT_SCREENSHOTS=${TESSIL_REPORT_SCREENSHOTS:-$build/report-screenshots}
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
cd "$here/../.."
# Chromium runs headless; the WebKitGTK suite needs a display (xvfb), looked
# for from :200 up so that it never races the window's tests for :99.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n 200 -s "-screen 0 1440x1000x24 -nolisten tcp" npx --no-install vitest run --config report/browser/vitest.config.ts
fi
exec npx --no-install vitest run --config report/browser/vitest.config.ts
