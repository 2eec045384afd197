# Sourced by the install and package checks: prints, one a line and sorted,
# the files that an install puts below its prefix (a full build, window
# included). Needs REPO_ROOT.
expected_files() {
  {
    echo bin/replivo
    echo bin/replivo-update
    echo share/applications/org.replivo.Replivo.desktop
    echo share/metainfo/org.replivo.Replivo.metainfo.xml
    local size
    for size in 16 32 48 64 128 256; do
      echo "share/icons/hicolor/${size}x${size}/apps/replivo.png"
    done
    echo share/icons/hicolor/scalable/apps/replivo.svg
    echo share/man/man1/replivo.1.gz
    echo share/man/man1/replivo-update.1.gz
    echo share/doc/replivo/copyright
    echo share/doc/replivo/changelog.gz
    if [ -e "$REPO_ROOT/cli/replivo-update.bash-completion" ]; then
      echo share/bash-completion/completions/replivo-update
    fi
  } | LC_ALL=C sort
}

# check_tree ROOT: the validators over an installed tree below ROOT (the
# prefix). Prints what fails and returns non-zero.
check_tree() {
  local root="$1" status=0
  desktop-file-validate "$root/share/applications/org.replivo.Replivo.desktop" || status=1
  appstreamcli validate --no-net --explain "$root/share/metainfo/org.replivo.Replivo.metainfo.xml" >/dev/null ||
    { appstreamcli validate --no-net "$root/share/metainfo/org.replivo.Replivo.metainfo.xml"; status=1; }
  local page warnings
  for page in "$root"/share/man/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    if [ -n "$warnings" ]; then
      echo "man warnings in $page:"
      echo "$warnings"
      status=1
    fi
  done
  local size
  for size in 16 32 48 64 128 256; do
    file -b "$root/share/icons/hicolor/${size}x${size}/apps/replivo.png" |
      grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
      { echo "icon ${size}x${size} is not a ${size}-pixel RGBA PNG"; status=1; }
  done
  return $status
}
