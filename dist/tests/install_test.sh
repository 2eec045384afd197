#!/usr/bin/env bash
# `cmake --install` of a build, once with --prefix and once with DESTDIR:
# exactly the expected files, each validator satisfied, and the installed
# terminal command works from there.
#   install_test.sh REPO_ROOT BUILD_DIR
set -euo pipefail
REPO_ROOT="$1"
BUILD_DIR="$2"
source "$REPO_ROOT/dist/tests/expected_files.sh"

for tool in desktop-file-validate appstreamcli man file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/test installs it)"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

listing() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

cmake --install "$BUILD_DIR" --prefix "$work/prefix" >/dev/null
if ! diff <(expected_files) <(listing "$work/prefix"); then
  echo "--prefix: the installed files differ from the expected ones (< expected, > installed)"
  status=1
fi
check_tree "$work/prefix" || status=1

DESTDIR="$work/stage" cmake --install "$BUILD_DIR" --prefix /opt/replivo >/dev/null
if ! diff <(expected_files) <(listing "$work/stage/opt/replivo"); then
  echo "DESTDIR: the staged files differ from the expected ones"
  status=1
fi
[ "$(listing "$work/stage")" = "$(listing "$work/stage/opt/replivo" | sed 's|^|opt/replivo/|')" ] ||
  { echo "DESTDIR: files outside DESTDIR/prefix"; status=1; }

"$work/prefix/bin/replivo-update" --help | grep -q "^Usage: replivo-update" ||
  { echo "installed replivo-update --help does not print its usage"; status=1; }
exit $status
