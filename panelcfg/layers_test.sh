#!/usr/bin/env bash
# The engine's layers, from the bottom up: a file of panelcfg/ includes
# headers of its own layer and of the layers below it, never of one above.
# The folders are the layers; what stands in panelcfg/ itself (the list, the
# run of changes, the entry header and the tests across the concepts) is the
# top. A test (_test.cpp) stands beside what it tests but may drive it from
# above (an install's test through the run, as the user's change comes), so
# the tests are not held to it. Prints each include that points upward and
# fails where there is one.
#   layers_test.sh PANELCFG_FOLDER
set -euo pipefail
engine=${1:?usage: layers_test.sh PANELCFG_FOLDER}
layers=(format files host scan rewrite)

# The layer's floor from the bottom (0), for a path below panelcfg/: its
# first folder, else the top.
floor_of() {
  local path=$1 i
  case $path in
    */*)
      for i in "${!layers[@]}"; do
        if [ "${path%%/*}" = "${layers[$i]}" ]; then echo "$i"; return; fi
      done
      echo "panelcfg/$path: in a folder that is no layer" >&2
      echo 99
      ;;
    *) echo "${#layers[@]}" ;;
  esac
}

found=0
checked=0
while IFS= read -r -d '' file; do
  relative=${file#"$engine"/}
  own=$(floor_of "$relative")
  checked=$((checked + 1))
  while IFS= read -r included; do
    theirs=$(floor_of "$included")
    if [ "$theirs" -gt "$own" ]; then
      echo "panelcfg/$relative includes panelcfg/$included, a layer above its own"
      found=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"panelcfg\/\([^"]*\)".*/\1/p' "$file")
done < <(find "$engine" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) ! -name '*_test.cpp' -print0)

if [ "$checked" -eq 0 ]; then
  echo "no source files below $engine"
  exit 1
fi
exit "$found"
