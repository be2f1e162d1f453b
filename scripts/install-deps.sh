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
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
