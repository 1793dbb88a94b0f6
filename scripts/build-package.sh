#!/bin/sh
# Builds the Debian packages of Nimbra Creator from this source tree into a folder (default
# build/package): the tree is copied there first (without build folders and version control),
# so the build leaves the source tree as it was and the packages land in that folder.
#   build-package.sh [output-folder]
# Prints the path of the main package nimbra-creator_<version>_<arch>.deb (the build's own
# output goes to standard error).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/package}
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
src="$out/nimbra-creator-$version"
mkdir -p "$out"
out=$(cd "$out" && pwd)
src="$out/nimbra-creator-$version"
rm -rf "$src"
mkdir -p "$src"
# Everything but build folders, version control, and the packages' own build products.
(cd "$top" && tar -cf - --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
   --exclude=./debian/.debhelper --exclude='./debian/tmp' --exclude='./debian/files' \
   --exclude='./debian/*.substvars' --exclude='./debian/*.debhelper*' \
   --exclude=./debian/nimbra-creator --exclude=./debian/libnimbra-objects1 \
   --exclude=./debian/libnimbra-objects-dev --exclude=./debian/python3-nimbra-creator \
   --exclude='./debian/*-dbgsym' .) | (cd "$src" && tar -xf -)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
rm -f "$out"/*_"$version"_*.deb "$out"/*_"$version"_*.changes "$out"/*_"$version"_*.buildinfo
(cd "$src" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
   dpkg-buildpackage -b -us -uc) >&2
rm -rf "$src"
echo "$out/nimbra-creator_${version}_${arch}.deb"
