#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Runs apt-get only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  default-jdk-headless junit5
  libsndfile1-dev libsoxr-dev
  libcapi20-dev libcapi20-3
  python3 python3-dbfread python3-dbf
  libshp-dev sox
  util-linux procps iproute2
  # The Debian package and what its tests read it with; a Java runtime with
  # AWT and a virtual display for the windows; xdotool and xwininfo to find
  # and answer the dialogs, import for screenshots, a font to draw them.
  dpkg-dev lintian man-db bash-completion
  default-jdk xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
  # nbctl watch --notify links libnotify; its test shows the notifications at
  # a real daemon (dunst) in a D-Bus session of its own (dbus-run-session,
  # dbus-monitor).
  libnotify-dev dunst dbus
  # The configurator's call monitor sends its notifications with notify-send;
  # its test runs at dunst like nbctl's.
  libnotify-bin
  # The accessibility test reads the configurator as a screen reader does:
  # the JVM's bridge to ATK (the jar and its JNI library), the accessibility
  # bus (at-spi2-core) and Python's client of it, pyatspi.
  libatk-wrapper-java libatk-wrapper-java-jni at-spi2-core python3-pyatspi
  # The Windows builds: MinGW-w64 (the -posix compilers have std::thread),
  # Wine for both bitnesses to run their tests, the 32-bit libcapi20 behind
  # 32-bit Wine's capi2032.dll, NSIS and zip for the Windows package, and
  # dpkg-dev (above) to unpack the libsndfile and libsoxr sources.
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
  wine wine64 wine32:i386 libcapi20-3:i386 nsis zip
)

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
update=
# 32-bit packages (Wine for the 32-bit DLL's tests) and the sources of
# libsndfile and libsoxr, which scripts/cross-audio.sh builds for Windows.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  update=1
fi
src_list=/etc/apt/sources.list.d/nbcapi-src.sources
if [ ! -f "$src_list" ]; then
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$suite" | $SUDO tee "$src_list" >/dev/null
  update=1
fi
if [ -n "$update" ]; then
  $SUDO apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  [ -n "$update" ] || $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
