#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it
# (.clang-format at the root). Generated sources keep their generator's form.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
git ls-files -z '*.cpp' '*.h' ':!:engine/lexer/unicode_xid_tables.h' |
  xargs -0 "$CLANG_FORMAT" --dry-run --Werror
echo "clang-format: every C++ file is formatted"
