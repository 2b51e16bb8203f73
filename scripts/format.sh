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
# The tracked sources; in a tree without git (an unpacked source archive),
# every source outside the build folders.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
  else
    find . \( -path ./.git -o -path './build*' -o -path ./debian \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' \) -print0
  fi
}
sources | xargs -0 -r clang-format --style=file "${mode[@]}"
