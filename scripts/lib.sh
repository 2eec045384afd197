# Shared by scripts/run and scripts/test: install what is missing, configure
# and build. Sourced, not run.

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build needs (Qt's own translations: the folder dialog
# speaks the window's Russian); making the Debian package needs
# dpkg-shlibdeps; the tests add a few of their own, among them the
# validators of the installed files and of the package, and bash-completion,
# over whose functions the command's completion is tried as a shell has it.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgl-dev qt6-translations-l10n)
PACKAGE_PACKAGES=(dpkg-dev)
TEST_PACKAGES=(googletest libgtest-dev dpkg-dev desktop-file-utils appstream lintian man-db file tzdata exfat-fuse exfatprogs fusefat dosfstools bash-completion)
# The Windows cross-build (mingw-w64, posix threads) and wine to run it.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64)
# The Windows window under wine needs an X display: a virtual one, a window
# manager for the frames, and the tools that look at it and drive it.
DISPLAY_PACKAGES=(xvfb openbox x11-utils xdotool imagemagick)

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

# The cross-built .exe files run under wine with a prefix of the build
# folder's own, wine's messages off but for a missing DLL, UTF-8 file names,
# and no prompts for Mono or Gecko.
# wine_env BUILD_DIR: exports what wine64 and wineserver need.
wine_env() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG=-all,err+module
  export LANG=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
}

# Starts wine's server and services for the prefix, their output sent away:
# otherwise the services keep ctest's output pipe open and every test waits.
wine_start() {
  # A server left over from an earlier run of the prefix would refuse -p.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null
}

# display_start: starts Xvfb on the first free display number from 90 on
# and openbox on it, and exports DISPLAY. display_stop ends both.
DISPLAY_PIDS=()
display_start() {
  local number=90
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
  Xvfb ":${number}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  DISPLAY_PIDS+=("$!")
  export DISPLAY=":${number}"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "Xvfb did not start on $DISPLAY" >&2; return 1; }
    sleep 0.1
  done
  openbox >/dev/null 2>&1 &
  DISPLAY_PIDS+=("$!")
}
display_stop() {
  local pid
  for pid in "${DISPLAY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${DISPLAY_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  DISPLAY_PIDS=()
}
