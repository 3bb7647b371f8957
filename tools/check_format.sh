#!/usr/bin/env bash
# Fails when a tracked file of any language differs from what its formatter
# makes of it, or when the Python lint finds a fault: clang-format for C++
# (.clang-format), prettier for TypeScript, JavaScript, CSS and HTML
# (.prettierrc.json, .prettierignore), black and flake8 for Python
# (pyproject.toml, .flake8). Generated sources keep their generator's form.
# With --write (make format) each formatter rewrites the files instead; the
# lint still has to pass.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
PRETTIER=${PRETTIER:-ui/node_modules/.bin/prettier}

case "${1:-}" in
  "") write=false ;;
  --write) write=true ;;
  *)
    echo "usage: tools/check_format.sh [--write]" >&2
    exit 2
    ;;
esac

cpp_files() { git ls-files -z '*.cpp' '*.h' ':!:engine/lexer/unicode_xid_tables.h'; }

if $write; then
  cpp_files | xargs -0 "$CLANG_FORMAT" -i
  "$PRETTIER" --write --log-level warn .
  black --quiet .
else
  cpp_files | xargs -0 "$CLANG_FORMAT" --dry-run --Werror
  echo "clang-format: every C++ file is formatted"
  "$PRETTIER" --check --log-level warn .
  echo "prettier: every TypeScript, JavaScript, CSS and HTML file is formatted"
  black --check --quiet .
  echo "black: every Python file is formatted"
fi
flake8 .
echo "flake8: no Python lint"
