#!/bin/sh
# Installs every Debian 12 package needed to build, run and test Nimbra Creator, and to build and
# check its Debian packages (debian/control names the same build dependencies). With --shared,
# also avahi-daemon, which announces a shared queue to the network (DNS-SD).
set -eu
export DEBIAN_FRONTEND=noninteractive
PACKAGES="
  build-essential cmake ninja-build pkg-config g++
  libgtest-dev libgmock-dev googletest
  ghostscript libgs-common
  cups cups-client cups-bsd cups-filters libcups2-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins libxcb1-dev qt6-gtk-platformtheme
  xvfb xauth xdotool x11-apps imagemagick dbus dbus-bin
  libfontconfig-dev fontconfig fonts-liberation fonts-dejavu-core fonts-droid-fallback
  libqpdf-dev qpdf poppler-utils
  libpcre2-dev
  xdg-utils xdg-user-dirs desktop-file-utils
  passwd procps coreutils util-linux locales
  python3
  dpkg-dev debhelper dh-python lintian man-db adduser
"
if [ "${1:-}" = --shared ]; then PACKAGES="$PACKAGES avahi-daemon"; fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
