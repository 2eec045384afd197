# Shared by scripts/run and scripts/test: install what is missing, configure
# and build. Sourced, not run.

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build needs (Qt's own translations: the folder dialog
# speaks the window's Russian); making the Debian package needs
# dpkg-shlibdeps; the tests add a few of their own, among them the
# validators of the installed files and of the package.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev qt6-translations-l10n)
PACKAGE_PACKAGES=(dpkg-dev)
TEST_PACKAGES=(googletest libgtest-dev dpkg-dev desktop-file-utils appstream lintian man-db file)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages of the arguments that are not installed yet; does
# nothing at all when every one is there.
install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$REPO_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
