#!/usr/bin/env bash
# Installs every Debian package Ondavell needs to build, run and test.
set -euo pipefail
packages=(
  cmake ninja-build make g++ ccache pkg-config dpkg-dev file
  qt6-base-dev qt6-multimedia-dev libqt6multimedia6 libqt6multimediawidgets6
  qt6-image-formats-plugins qt6-qpa-plugins libgl1-mesa-dev libgstreamer1.0-dev libxcb1-dev libfontconfig-dev
  libgtest-dev libgmock-dev libtag1-dev
  ffmpeg lame flac parallel
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base gstreamer1.0-libav
  fonts-liberation fontconfig xdg-utils
  adwaita-qt6 qt6ct qt6-gtk-platformtheme x11-xserver-utils
  xvfb xauth xdotool x11-utils imagemagick openbox metacity wmctrl desktop-file-utils libglib2.0-bin time faketime
  dbus-daemon
  lintian appstream man-db
  id3v2 eyed3 python3-mutagen
  exfatprogs exfat-fuse fusefat dosfstools
)

# A machine that has them all (one that ran this before) needs no fresh package lists.
all_installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null) || return 1
  ! grep -qv '^ii' <<<"$status"
}
all_installed && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${packages[@]}" >/dev/null
