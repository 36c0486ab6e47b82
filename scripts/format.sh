#!/usr/bin/env bash
# Formats every C++ file of the project with clang-format-14 and the
# repository's .clang-format.
#   scripts/format.sh           rewrite the files that differ
#   scripts/format.sh --check   change nothing; list the differences and fail
#                               when there are any (the CI's check)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; }

CHECK=""
case "${1:-}" in
  "") ;;
  --check) CHECK=1 ;;
  -h|--help) usage; exit 0 ;;
  *) echo "format.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
esac

# Another version formats differently; Debian 12's is the reference.
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$CLANG_FORMAT" >/dev/null ||
  { echo "format.sh: $CLANG_FORMAT not found (scripts/install-deps.sh installs it)" >&2; exit 2; }

mapfile -t FILES < <(git ls-files -co --exclude-standard -- \
  'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
  'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
[ ${#FILES[@]} -gt 0 ] || { echo "format.sh: no C++ files found" >&2; exit 2; }

if [ -z "$CHECK" ]; then
  "$CLANG_FORMAT" -i "${FILES[@]}"
  exit 0
fi
if ! "$CLANG_FORMAT" --dry-run --Werror "${FILES[@]}"; then
  echo "format.sh: the files above differ from .clang-format; scripts/format.sh fixes them" >&2
  exit 1
fi
echo "format.sh: ${#FILES[@]} C++ files match .clang-format"
