#!/bin/sh
# The first run on a fresh Debian 12, as root: installs what building the Debian packages needs
# (the build dependencies of debian/control), builds them (scripts/build-package.sh, only what
# the packages hold: no test programs), installs the package nimbra-creator with apt (the
# packages it depends on come with it), makes sure CUPS runs and the queue Nimbra_Creator exists,
# prints tests/data/testpage.ps through the queue as any application would, and shows where the
# PDF landed. The job is steered by a one-shot settings file, which the job consumes, so the
# persistent settings stay as they are. Print jobs never act for root or a system account: such
# a job is delivered by the service account nimbra-creator into that user's folder below
# /var/lib/nimbra-creator/remote.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -ne 0 ]; then
  echo "run-demo.sh installs packages: run it as root." >&2
  exit 1
fi

if ! command -v dpkg-checkbuilddeps >/dev/null 2>&1 ||
   ! (cd "$top" && dpkg-checkbuilddeps >/dev/null 2>&1); then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends build-essential dpkg-dev
  apt-get build-dep -y -qq "$top/"
fi
deb=$("$top/scripts/build-package.sh" "$top/build/package")
apt-get install -y -q --no-install-recommends "$deb"

# The package creates the queue when CUPS runs; on a machine where CUPS did not start with its
# installation, start it and create the queue now.
if ! LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  service cups start >/dev/null 2>&1 || /usr/sbin/cupsd
  i=0
  until LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "CUPS did not start." >&2; exit 1; fi
    sleep 0.1
  done
fi
/usr/lib/nimbra-creator/setup add-queue

printer=Nimbra_Creator
user=$(id -un)
# Root's job is delivered by the service account (RemoteAccount, default nimbra-creator) into
# root's folder below RemoteFolder, with that account's settings in its home.
account=nimbra-creator
remote=/var/lib/nimbra-creator/remote/$user
pdf="$remote/testpage.pdf"
status="$remote/status.txt"
home=$(getent passwd "$account" | cut -d: -f6)
settings="$home/.config/Varnell inc./PDF Printer"
# The data folder is private (0700) and so is the settings file: settings can hold passwords.
mkdir -p "$settings"
chmod 0700 "$settings"
umask 077
cat > "$settings/runonce@$printer.ini" <<INI
[PDF Printer]
output=$pdf
showsettings=never
showsaveas=never
showpdf=no
title=Nimbra Creator test page
author=$user
statusfile=$status
INI
chown -R "$account:$(id -gn "$account")" "$home/.config"
umask 022

lp -d "$printer" -t "Nimbra Creator test page" "$top/tests/data/testpage.ps"

i=0
until [ -f "$status" ] || [ $i -ge 1200 ]; do
  i=$((i + 1))
  sleep 0.1
done
if [ -f "$pdf" ]; then
  echo "The PDF landed in: $pdf"
  pdfinfo "$pdf" | grep -E '^(Title|Author|Pages|PDF version):'
else
  work="/var/spool/nimbra-creator/$(id -u "$account")"
  echo "No PDF was made. The queue: $(lpstat -o "$printer" 2>&1 | tail -1)" >&2
  echo "The monitor's log: $work/port.log" >&2
  exit 1
fi
