#!/usr/bin/env bash
# Fetches and unpacks Debian source packages of exact versions from the
# package archive, with a private deb-src list made from the archives the
# system's own lists name (those lists stay as they are).
#   scripts/windows/apt-source.sh DIR PACKAGE=VERSION...
# The sources land in DIR/src/PACKAGE-UPSTREAM/; DIR/apt holds apt's state.
# Not part of a recipe's cache key: the versions are, and they alone decide
# what is built.
set -euo pipefail
DIR=${1:?usage: apt-source.sh DIR PACKAGE=VERSION...}
shift
[ $# -gt 0 ] || { echo "usage: apt-source.sh DIR PACKAGE=VERSION..." >&2; exit 2; }
mkdir -p "$DIR/apt/lists/partial" "$DIR/apt/parts" "$DIR/apt/cache/archives/partial" "$DIR/src"
DIR=$(cd "$DIR" && pwd) # apt reads relative paths from /etc/apt

: >"$DIR/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$f" >>"$DIR/apt/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -qi '^URIs:.*debian' "$f" &&
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$DIR/apt/parts/$(basename "$f")"
done
APT=(apt-get -o Dir::Etc::sourcelist="$DIR/apt/sources.list"
  -o Dir::Etc::sourceparts="$DIR/apt/parts" -o Dir::State::Lists="$DIR/apt/lists"
  -o Dir::Cache="$DIR/apt/cache" -o APT::Sandbox::User=root)
"${APT[@]}" update -qq
(cd "$DIR/src" && "${APT[@]}" source -qq "$@")
