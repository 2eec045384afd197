#!/usr/bin/env bash
# Makes the Debian package of a build with CPack into a temporary folder and
# checks it (check_package.sh).
#   package_test.sh REPO_ROOT BUILD_DIR
set -euo pipefail
REPO_ROOT="$1"
BUILD_DIR="$2"
for tool in cpack dpkg-shlibdeps fakeroot; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/test installs it)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$(find "$work" -maxdepth 1 -name '*.deb' | head -n 1)"
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "cpack made no package"; exit 1; }
"$REPO_ROOT/dist/tests/check_package.sh" "$REPO_ROOT" "$deb"
