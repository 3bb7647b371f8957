#!/usr/bin/env bash
# The HTML report in a real browser. Usage: report/browser/run.sh REPORT_TOOL TESSIL
# Writes the report of the hand-made fixture document with REPORT_TOOL
# (tessil_report_from_document) and, when TESSIL has the compare command, the
# report of the fixture's sources by `tessil compare`; then runs the browser
# suites on them (Chromium, and WebKitGTK's MiniBrowser).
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
work=$(mktemp -d "${TMPDIR:-/tmp}/tessil-report-browser.XXXXXX")
trap 'rm -rf "$work"' EXIT

export TESSIL_REPORT_FIXTURE_DOCUMENT="$here/fixture/document.json"
export TESSIL_REPORT_FIXTURE="$work/fixture.html"
"$tool" "$TESSIL_REPORT_FIXTURE_DOCUMENT" "$TESSIL_REPORT_FIXTURE"

if "$tessil" compare --help > /dev/null 2>&1; then
  mkdir -p "$work/subs"
  cp "$here/fixture/alice.py" "$here/fixture/bob.py" "$work/subs/"
  cp "$here/fixture/carol.py" "$work/subs/<img src=x onerror=alert(1)>.py"
  export TESSIL_REPORT_REAL="$work/real.html"
  (cd "$work" && "$tessil" compare --quiet --format html --output real.html --base "$here/fixture/starter.py" subs)
fi

export TESSIL_REPORT_SCREENSHOTS=${TESSIL_REPORT_SCREENSHOTS:-$build/report-screenshots}
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
cd "$here/../.."
# Chromium runs headless; the WebKitGTK suite needs a display (xvfb), looked
# for from :200 up so that it never races the window's tests for :99.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -n 200 -s "-screen 0 1440x1000x24 -nolisten tcp" npx --no-install vitest run --config report/browser/vitest.config.ts
fi
exec npx --no-install vitest run --config report/browser/vitest.config.ts
