#!/bin/sh
# The Debian package's life on this machine, as root:
#   build (scripts/build-package.sh) and lintian (no error, no warning that is not overridden);
#   install with apt: the queue is created, the programs, manual pages and registry are there;
#   a normal user prints through the queue: the PDF lands where the user's one-shot settings
#   say, with the job's title;
#   upgrade to a higher version (the package repacked with a new version number) after an
#   administrator changed a registry value and a queue option and a user changed a settings
#   file: all three are kept, the queue too, and printing still works with the user's settings;
#   remove: the queue and the programs are gone, the configuration files stay;
#   purge: nothing of the package is left (a listing of /etc, /usr and /var equals the one
#   before the installation, less the folders named in `listing`), the service account is gone;
#   install again, and purge again.
# It uses the machine's own CUPS (started here when none runs, and stopped again), never one of
# the private instances other tests start. Exit 77 (skipped) when this machine already has an
# installation of Nimbra Creator that the test would change.
#
#   package_lifecycle_test.sh SOURCE-TREE WORK-FOLDER
set -eu
top=$1
work=$2
queue=Nimbra_Creator
app=/usr/lib/nimbra-creator
packages="nimbra-creator libnimbra-objects1 libnimbra-objects-dev python3-nimbra-creator"
export DEBIAN_FRONTEND=noninteractive
unset CUPS_SERVER || true

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the package test installs packages and needs root."
  exit 77
fi
for p in $packages; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -qv "not-installed"; then
    echo "SKIP: $p is installed on this machine; the test would change that installation."
    exit 77
  fi
done
for path in /etc/nimbra-creator "$app" /var/spool/nimbra-creator /var/lib/nimbra-creator; do
  if [ -e "$path" ]; then
    echo "SKIP: $path exists (an installation from a source tree?); the test would change it."
    exit 77
  fi
done

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $(date +%H:%M:%S) $*"; }

rm -rf "$work"
mkdir -p "$work"
user=nimbrapkg$$
cupsd_pid=
cleanup() {
  status=$?
  set +e
  if [ $status -ne 0 ]; then
    echo "--- CUPS's error log (last lines):"
    tail -n 30 /var/log/cups/error_log 2>/dev/null
    home=$(getent passwd "$user" | cut -d: -f6)
    for log in /var/spool/nimbra-creator/*/port.log /var/spool/nimbra-creator/*/*_printer.log; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
  fi
  # Leave the machine as it was: no package, no test user, no scheduler of ours.
  known=$(for p in $packages; do
    dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^[ir]' && echo "$p"
  done)
  [ -z "$known" ] || apt-get -o DPkg::Lock::Timeout=600 purge -y $known >/dev/null 2>&1
  getent passwd "$user" >/dev/null && userdel --remove "$user" 2>/dev/null
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null
    wait "$cupsd_pid" 2>/dev/null
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# What is on the disk, less what other software changes while packages come and go (apt's and
# dpkg's own state, logs, caches, CUPS's spool and state, the desktop's caches rebuilt by
# triggers, backups of the account files and of CUPS's configuration).
listing() {
  find /etc /usr /var -xdev \
    \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
       -o -path /var/spool/cups -o -path /var/tmp -o -path /var/backups -o -path /var/lib/ucf \
       -o -path /var/lib/man-db -o -path /var/lib/systemd -o -path /var/lib/dbus \
       -o -path /var/mail \) -prune -o -print 2>/dev/null |
    grep -v -e '^/etc/cups/.*\.O$' -e '^/etc/cups/subscriptions\.conf$' \
      -e '^/etc/\(passwd\|group\|shadow\|gshadow\|subuid\|subgid\)-$' \
      -e '^/usr/share/applications/mimeinfo\.cache$' -e '/icon-theme\.cache$' |
    sort
}

# Paths in a listing that are not in the one before and are not another package's (on a shared
# machine someone may install a package meanwhile), and paths that went missing.
leftovers() {
  diff "$before" "$1" | sed -n 's/^[<>] //p' | while IFS= read -r path; do
    dpkg-query -S "$path" >/dev/null 2>&1 || echo "$path"
  done
}

# apt waits for another apt or dpkg that holds the lock instead of failing.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

scheduler_runs() { LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"; }
our_queues() { LC_ALL=C lpstat -v 2>/dev/null | sed -n 's/^device for \([^:]*\): tvpdf29:.*/\1/p'; }

# Waits up to $2 seconds for the file $1.
wait_for_file() {
  i=0
  while [ ! -f "$1" ]; do
    i=$((i + 1))
    [ $i -le $(($2 * 10)) ] || return 1
    sleep 0.1
  done
}

pdf_title() { pdfinfo "$1" | sed -n 's/^Title: *//p'; }

# Prints the test page as the test user with the given job title. The page goes on standard
# input: the user may not be able to enter the checkout.
print_as_user() {
  su -s /bin/sh "$user" -c "lp -d $queue -t '$1'" <"$top/tests/data/testpage.ps" >/dev/null
}

step "building the packages"
start=$(date +%s)
debs="$work/debs"
main_deb=$("$top/scripts/build-package.sh" "$debs")
echo "built in $(($(date +%s) - start)) s: $(cd "$debs" && ls ./*.deb | tr '\n' ' ')"
[ -f "$main_deb" ] || fail "no package $main_deb"

step "lintian"
changes=$(ls "$debs"/nimbra-creator_*.changes)
lintian --fail-on error,warning --display-info "$changes" || fail "lintian reported the lines above"

# The machine's scheduler: the package creates its queue only when CUPS runs.
if ! scheduler_runs; then
  /usr/sbin/cupsd -f > "$work/cupsd.out" 2>&1 &
  cupsd_pid=$!
  i=0
  until scheduler_runs; do
    i=$((i + 1))
    [ $i -le 100 ] || fail "CUPS did not start: $(cat "$work/cupsd.out")"
    sleep 0.1
  done
fi
[ -z "$(our_queues)" ] || fail "a queue prints to the backend before the installation: $(our_queues)"

before=$work/before.txt
listing > "$before"

step "installing with apt"
all_debs=$(for p in $packages; do ls "$debs/${p}_"*.deb; done)
# shellcheck disable=SC2086
apt_get install -y --no-install-recommends $all_debs > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install"; }
grep -q "Created the queue $queue" "$work/install.log" || { cat "$work/install.log"; fail "no queue message"; }
[ "$(our_queues)" = "$queue" ] || fail "queues on the port after installing: '$(our_queues)'"
lpstat -v "$queue" | grep -q "tvpdf29:/TVPDF29" || fail "device of $queue"
for f in "$app/gui" "$app/config" "$app/libtvpdf29.so" "$app/libtvCfg.so" "$app/setup" \
         /usr/lib/cups/filter/nimbra-pdftops /usr/share/ppd/nimbra-creator/nimbra-creator.ppd \
         /etc/nimbra-creator/registry.reg /etc/nimbra-creator/installed.reg; do
  [ -f "$f" ] || fail "missing after installing: $f"
done
[ "$(stat -c '%U %a' /usr/lib/cups/backend/tvpdf29)" = "root 700" ] || fail "backend mode"
[ "$(stat -c '%U %a' /var/spool/nimbra-creator)" = "root 711" ] || fail "spool folder mode"
[ "$(readlink -f /usr/bin/nimbra-creator-config)" = "$app/config" ] || fail "nimbra-creator-config"
getent passwd nimbra-creator | grep -q ':/var/lib/nimbra-creator:/usr/sbin/nologin$' ||
  fail "service account: $(getent passwd nimbra-creator)"
[ "$(stat -c '%U %a' /var/lib/nimbra-creator/remote)" = "nimbra-creator 750" ] || fail "remote folder"
grep -q '^"AppFolder"="/usr/lib/nimbra-creator"' /etc/nimbra-creator/installed.reg || fail "AppFolder"
grep -qi 'tvpdf29.PDFPrinterSettings' /etc/nimbra-creator/installed.reg || fail "registration"
for page in nimbra-creator nimbra-creator-config tvpdf29 nimbra-creator-settings; do
  man -w "$page" >/dev/null 2>&1 || fail "no manual page $page"
done
/usr/bin/python3 -c 'import nimbra_creator; nimbra_creator.PDFPrinterSettings()' ||
  fail "the Python module cannot make the settings object"
pkg-config --exists nimbra-objects || fail "pkg-config nimbra-objects"

step "printing as a normal user"
useradd --create-home --shell /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
settings="$home/.config/Varnell inc./PDF Printer"
su -s /bin/sh "$user" -c "mkdir -p '$home/out' && nimbra-creator-config /S output '$home/out/<title>.pdf' &&
  nimbra-creator-config /S showpdf no" || fail "nimbra-creator-config as the user"
[ -f "$settings/runonce@$queue.ini" ] || fail "no one-shot settings file"
# The document's own title (its %%Title) names the PDF and is its title.
print_as_user "Package test page"
pdf="$home/out/Test page.pdf"
wait_for_file "$pdf" 180 || fail "no PDF at $pdf"
[ "$(pdf_title "$pdf")" = "Test page" ] || fail "title '$(pdf_title "$pdf")'"
[ "$(stat -c %U "$pdf")" = "$user" ] || fail "owner of the PDF"
echo "PDF: $pdf"

step "upgrading to a higher version"
# An administrator's registry value, an option of the queue, a user's persistent settings.
sed -i 's/^;"RemoteJobs"="deliver"$/"RemoteJobs"="hold"/' /etc/nimbra-creator/registry.reg
grep -q '^"RemoteJobs"="hold"$' /etc/nimbra-creator/registry.reg || fail "could not edit the registry"
cp /etc/nimbra-creator/registry.reg "$work/registry.admin"
lpadmin -p "$queue" -o PageSize=Letter
lpoptions -p "$queue" -l | grep -q '^PageSize.*\*Letter' || fail "queue option not set"
printf '[PDF Printer]\r\noutput=%s/out/kept-<title>.pdf\r\nshowpdf=no\r\nshowsaveas=never\r\nshowsettings=never\r\n' \
  "$home" > "$work/settings.ini"
install -o "$user" -m 0644 "$work/settings.ini" "$settings/settings@$queue.ini"
version=$(dpkg-deb -f "$main_deb" Version)
dpkg-deb -R "$main_deb" "$work/repack"
sed -i "s/^Version: .*/Version: $version+upgrade1/" "$work/repack/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/repack" "$work/nimbra-creator-upgrade.deb" >/dev/null
apt_get install -y --no-install-recommends "$work/nimbra-creator-upgrade.deb" > "$work/upgrade.log" 2>&1 ||
  { cat "$work/upgrade.log"; fail "apt-get install (upgrade)"; }
[ "$(dpkg-query -W -f='${Version}' nimbra-creator)" = "$version+upgrade1" ] || fail "not upgraded"
cmp -s /etc/nimbra-creator/registry.reg "$work/registry.admin" || fail "the administrator's registry file changed"
cmp -s "$settings/settings@$queue.ini" "$work/settings.ini" || fail "the user's settings file changed"
[ "$(our_queues)" = "$queue" ] || fail "queues after the upgrade: '$(our_queues)'"
lpoptions -p "$queue" -l | grep -q '^PageSize.*\*Letter' || fail "queue option lost by the upgrade"
print_as_user "After the upgrade"
wait_for_file "$home/out/kept-Test page.pdf" 180 || fail "no PDF after the upgrade"

step "removing"
# shellcheck disable=SC2086
apt_get remove -y $packages > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
[ -z "$(our_queues)" ] || fail "queues left after removing: $(our_queues)"
for f in "$app/gui" /usr/bin/nimbra-creator-config /usr/lib/cups/backend/tvpdf29 \
         /usr/lib/cups/filter/nimbra-pdftops; do
  [ ! -e "$f" ] || fail "left after removing: $f"
done
cmp -s /etc/nimbra-creator/registry.reg "$work/registry.admin" || fail "configuration file not kept on removal"
dpkg-query -W -f='${Status}' nimbra-creator | grep -q "config-files" || fail "package state after removal"

step "purging"
# shellcheck disable=SC2086
# The other packages have no configuration files: removing them removed them wholly.
apt_get purge -y nimbra-creator > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
userdel --remove "$user" 2>/dev/null
! getent passwd nimbra-creator >/dev/null || fail "service account left after purging"
listing > "$work/after.txt"
[ -z "$(leftovers "$work/after.txt")" ] ||
  fail "the listing of /etc /usr /var differs after purging: $(leftovers "$work/after.txt")"

step "installing again"
# shellcheck disable=SC2086
apt_get install -y --no-install-recommends $all_debs > "$work/reinstall.log" 2>&1 ||
  { cat "$work/reinstall.log"; fail "apt-get install (again)"; }
[ "$(our_queues)" = "$queue" ] || fail "queues after installing again: '$(our_queues)'"
grep -q '^;"RemoteJobs"="deliver"$' /etc/nimbra-creator/registry.reg || fail "registry after purge and install"
# shellcheck disable=SC2086
apt_get purge -y $packages > "$work/purge2.log" 2>&1 || { cat "$work/purge2.log"; fail "apt-get purge (again)"; }
listing > "$work/after2.txt"
[ -z "$(leftovers "$work/after2.txt")" ] ||
  fail "the listing differs after the second purge: $(leftovers "$work/after2.txt")"
step "done in $(($(date +%s) - start)) s"
