#!/bin/sh
# Installs Nimbra Creator from a build folder (default build/release, built first when missing)
# and makes it a printer of this machine's CUPS: for developers (a user installs the package,
# see the README). Run as root.
#
#   - cmake --install: everything the build's install rules name (the programs and libraries in
#     the application folder <prefix>/lib/nimbra-creator, nimbra-creator and
#     nimbra-creator-config on PATH, the backend tvpdf29 and the filters nimbra-pdf and
#     nimbra-pdftops where CUPS looks, the label files labels-<language>.txt, the printer
#     description below <prefix>/share/ppd, the C interface, the Python module, the menu entry
#     and icon, the manual pages, and the administrator's registry file when there is none);
#   - then the application folder's `setup`, as the package does: `setup configure` writes the
#     installation's registry values (AppFolder, the port) and the settings library's class,
#     makes the spool folder /var/spool/nimbra-creator (root, mode 0711), sets the backend's
#     mode (root, 0700), makes the service account nimbra-creator (home
#     /var/lib/nimbra-creator) and the remote users' folder (RemoteFolder, default
#     /var/lib/nimbra-creator/remote); `setup add-queue` creates the queue Nimbra_Creator
#     (tvpdf29:/TVPDF29) when no queue prints to the port yet, with the policy of
#     `queue-policy local` (scripts/queue-policy.sh): printing on it needs authentication, which
#     local users pass without a prompt, so a job acts for a local account only when CUPS
#     authenticated it;
#   - CUPS is started first when it is not running;
#   - with --shared, a second queue Nimbra_Creator_Shared, open to every client and shared, and
#     CUPS shares its printers with the local network (cupsctl --share-printers), announced by
#     DNS-SD when avahi-daemon runs. Its jobs are remote users' jobs.
#
#   install.sh [--shared] [build-folder]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build/release
shared=no
for arg in "$@"; do
  case "$arg" in
  --shared) shared=yes ;;
  -*) echo "usage: install.sh [--shared] [build-folder]" >&2; exit 2 ;;
  *) build=$arg ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "install.sh must run as root (the backend is installed for CUPS to run as root)." >&2
  exit 1
fi
[ -f "$build/CMakeCache.txt" ] || "$top/scripts/build.sh" "$build"
cmake --build "$build"
cmake --install "$build"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
registry=$(cache_value NIMBRA_ADMIN_REGISTRY)
app=$(cache_value NIMBRA_APP_FOLDER)
# What was installed, for uninstall.sh (the build's own list is rewritten by every install,
# staged ones of the tests too).
cp "$build/install_manifest.txt" "$app/installed-files.txt"
"$app/setup" configure

# The menu entry of the options dialog and the icon: the desktop's caches are refreshed where
# the tools exist (a desktop finds the new files on its next scan anyway).
datadir=$(cache_value CMAKE_INSTALL_PREFIX)/share
command -v update-desktop-database >/dev/null 2>&1 &&
  update-desktop-database -q "$datadir/applications" 2>/dev/null || true
command -v gtk-update-icon-cache >/dev/null 2>&1 &&
  gtk-update-icon-cache -q -t "$datadir/icons/hicolor" 2>/dev/null || true
# The C interface lives in the system's library folder; the loader's cache learns of it.
ldconfig

# CUPS: the machine's scheduler, started when it is not running (machines without systemd too).
if ! LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  systemctl start cups >/dev/null 2>&1 || service cups start >/dev/null 2>&1 || /usr/sbin/cupsd
  i=0
  until LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "CUPS did not start." >&2; exit 1; fi
    sleep 0.1
  done
fi
"$app/setup" add-queue
if [ "$shared" = yes ]; then
  # Clients on the local network find the queue (DNS-SD, IPP Everywhere) and print to
  # ipp://<this computer>:631/printers/Nimbra_Creator_Shared.
  ppd=$(mktemp /tmp/nimbra-creator-ppd-XXXXXX)
  trap 'rm -f "$ppd"' EXIT
  "$app/queue-ppd" "$(cache_value NIMBRA_PPD_DIR)/nimbra-creator.ppd" "$ppd"
  lpadmin -p Nimbra_Creator_Shared -v tvpdf29:/TVPDF29 -P "$ppd" -D "Nimbra Creator (network)" -E 2>/dev/null
  cupsenable Nimbra_Creator_Shared
  cupsaccept Nimbra_Creator_Shared
  "$app/queue-policy" network Nimbra_Creator_Shared
  cupsctl --share-printers
  if ! pgrep -x avahi-daemon >/dev/null 2>&1; then
    echo "Shared. Clients are told of it by DNS-SD only while avahi-daemon runs (scripts/install-deps.sh --shared installs it)."
  fi
fi

echo "Installed into $app (registry: $registry and installed.reg beside it)."
[ "$shared" = no ] || echo "Shared with the network as Nimbra_Creator_Shared."
echo "Menu entry: $datadir/applications/nimbra-creator-options.desktop."
