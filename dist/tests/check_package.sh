#!/usr/bin/env bash
# Checks a Debian package of Replivo without installing it:
# - its contents are exactly the expected files under /usr;
# - unpacked into a temporary folder, its programs run from there: the
#   terminal command answers --help (and --version once it has one) and
#   updates a small tree; the window program starts with "/ih" offscreen;
# - lintian reports no error (its warnings are printed).
#   check_package.sh REPO_ROOT PACKAGE.deb
set -euo pipefail
REPO_ROOT="$1"
DEB="$2"
source "$REPO_ROOT/dist/tests/expected_files.sh"

for tool in dpkg-deb lintian desktop-file-validate appstreamcli man file; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/test installs it)"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; status=1; }
status=0

# 1. The contents.
dpkg-deb -c "$DEB" | awk '{print $6}' | sed 's|^\./||' >"$work/listing"
grep -v '/$' "$work/listing" | LC_ALL=C sort >"$work/files"
if ! diff <(expected_files | sed 's|^|usr/|') "$work/files"; then
  fail "the package's files differ from the expected ones (< expected, > in the package)"
fi
# Every folder holds something of ours: no stray empty folder.
while read -r folder; do
  [ -z "$folder" ] && continue
  grep -q "^$folder" "$work/files" || fail "empty folder $folder in the package"
done < <(grep '/$' "$work/listing")
for field in Section Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$DEB" "$field")" ] || fail "control field $field is empty"
done
version="$(dpkg-deb -f "$DEB" Version)"

# 2. The programs, from where the package was unpacked.
root="$work/root"
dpkg-deb -x "$DEB" "$root"
check_tree "$root/usr" || status=1
bin="$root/usr/bin"
export XDG_CONFIG_HOME="$work/config"

"$bin/replivo-update" --help >"$work/help" || fail "replivo-update --help exits with $?"
grep -q '^Usage: replivo-update' "$work/help" || fail "replivo-update --help prints no usage"
if grep -q -- '--version' "$work/help"; then
  [ "$("$bin/replivo-update" --version)" = "replivo-update $version" ] ||
    fail "replivo-update --version does not say $version"
fi

mkdir -p "$work/src/sub" "$work/dst"
echo one >"$work/src/one.txt"
echo two >"$work/src/sub/two.txt"
echo kept >"$work/dst/kept.txt"
"$bin/replivo-update" "$work/src" "$work/dst" >"$work/run.out" 2>&1 ||
  { cat "$work/run.out"; fail "replivo-update exits with $? on a small tree"; }
cmp -s "$work/src/one.txt" "$work/dst/one.txt" && cmp -s "$work/src/sub/two.txt" "$work/dst/sub/two.txt" &&
  [ "$(cat "$work/dst/kept.txt")" = kept ] || fail "the small tree was not brought up to date"

# The information box waits for a click that never comes offscreen: the
# program must start (libraries, Qt's platform plugin) and still be showing
# it after two seconds, without reading or making any settings file.
QT_QPA_PLATFORM=offscreen "$bin/replivo" /ih >"$work/ih.out" 2>&1 &
pid=$!
for _ in $(seq 20); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  wait "$pid" 2>/dev/null || true
else
  wait "$pid" && code=0 || code=$?
  cat "$work/ih.out"
  fail "replivo /ih ended at once with code $code"
fi
[ -z "$(find "$root" "$work/config" -name Setings.ini 2>/dev/null)" ] || fail "replivo /ih made a settings file"

# 3. lintian: errors fail, warnings are shown.
lintian --tag-display-limit 0 "$DEB" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E:' "$work/lintian"; then fail "lintian reports errors"; fi

[ $status -eq 0 ] && echo "package $DEB: ok"
exit $status
