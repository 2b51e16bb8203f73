#!/usr/bin/env bash
# format.sh [--check]: formats the tracked C++ sources (git ls-files' *.cpp
# and *.h) in place with clang-format and the style of .clang-format. With
# --check, changes nothing: lists every line that is not in that style and
# fails where there is one (clang-format --dry-run -Werror), as the test run
# does. Debian's clang-format, which scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
case "${1:-}" in
  --check) mode=(--dry-run -Werror) ;;
  "") mode=(-i) ;;
  *) echo "usage: format.sh [--check]" >&2; exit 2 ;;
esac
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --style=file "${mode[@]}"
