#!/usr/bin/env bash
# Checks that the folders of src/ import only downward: every
# '#include "FOLDER/..."' in src/A must name a folder of a lower layer than A
# (or A itself). Folders of one rank stand side by side and never import each
# other. Exits 1 naming each include that breaks the order.
#   scripts/check-layers.sh [SRC]    SRC defaults to the checkout's src/
set -euo pipefail
SRC=${1:-$(dirname "$0")/../src}

# Lowest first (docs/architecture.md, "Layers").
declare -A RANK=([base]=0 [platform]=1 [protocol]=2 [monitor]=3 [web]=4 [history]=4 [bridge]=5
                 [ui]=6 [main]=7)
# The imports the window design forces, each with its reason there.
EXCEPTIONS=(
  "ui/uPanel.cpp main/uMainDs.h" # the service panel sends through the main window's requests
)

bad=0
for dir in "$SRC"/*/; do
  from=$(basename "$dir")
  if [ -z "${RANK[$from]+x}" ]; then
    echo "check-layers.sh: src/$from has no place in the layers; add it to RANK" >&2
    bad=1
    continue
  fi
  while IFS=: read -r file line to; do
    [ -n "$file" ] || continue
    [ "$to" != "$from" ] || continue
    rel=$from/$(basename "$file")
    target=$(sed -n "${line}p" "$file" | sed 's/.*#include "\([^"]*\)".*/\1/')
    for e in "${EXCEPTIONS[@]}"; do
      [ "$e" != "$rel $target" ] || continue 2
    done
    if [ -z "${RANK[$to]+x}" ] || [ "${RANK[$to]}" -ge "${RANK[$from]}" ]; then
      echo "src/$rel:$line imports $target: $to is not below $from" >&2
      bad=1
    fi
  done < <(grep -Hno '#include "[a-z]*/' "$dir"* 2>/dev/null | sed 's|#include "\([a-z]*\)/$|\1|')
done
exit $bad
