#!/bin/sh
# Installs Nimbra Creator from a build folder (default build/release, built first when missing)
# and makes it a printer of this machine's CUPS. Run as root.
#
#   - cmake --install: gui and its data (labels-<language>.txt, the PDF/A definition)
#     into the application folder, the monitor library libtvpdf29.so beside it, the backend
#     tvpdf29 into CUPS's backend folder (root, mode 0700, so CUPS runs it as root), the
#     settings library libtvCfg.so and the tool config in the application folder (config also
#     on PATH as nimbra-creator-config), the C interface libnimbra-objects with its header and
#     pkg-config file, the Python module nimbra_creator, the menu entry
#     nimbra-creator-options.desktop with the icon nimbra-creator.svg into the shared data
#     folder (<prefix>/share), the queue's filters nimbra-pdf and nimbra-pdftops into CUPS's filter folder and
#     its printer description nimbra-creator.ppd into the application folder, and the registry
#     file when there is none;
#   - the registry values AppFolder and the port "1" = "TVPDF29" are (re)written, and the
#     settings library registers its class (ProgID tvpdf29.PDFPrinterSettings);
#   - the spool folder /var/spool/nimbra-creator (root, mode 0711) is made: below it the backend
#     makes one private folder per user, the work area no other user can take or redirect;
#   - jobs of users without an account here (typically printed on other computers): the
#     registry values RemoteJobs ("deliver"), RemoteAccount ("nimbra-creator") and RemoteFolder
#     ("/srv/nimbra-creator") are written when missing (an administrator's values stay); the
#     service account nimbra-creator (a system account, home /var/lib/nimbra-creator, where its
#     settings files live) and the folder (the account's, mode 0750) are made when missing;
#   - CUPS is started when it is not running, and the queue Nimbra_Creator is created with the
#     device URI tvpdf29:/TVPDF29 and that description, its default paper set to the machine's
#     paper size (/etc/papersize). PDF from applications reaches the printer as PostScript with
#     real fonts and every page at its own size (docs/print-road.md);
#   - whose jobs act for whom (scripts/queue-policy.sh): printing on Nimbra_Creator needs
#     authentication, which local users pass without a prompt (the local socket's peer
#     credentials), so a job acts for a local account only when CUPS authenticated it;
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
registry=$(cache_value NIMBRA_DEFAULT_REGISTRY)
app=$(cache_value NIMBRA_APP_FOLDER)
# What was installed, for uninstall.sh (the build's own list is rewritten by every install,
# staged ones of the tests too).
cp "$build/install_manifest.txt" "$app/installed-files.txt"
backend_dir=$(cache_value NIMBRA_CUPS_BACKEND_DIR)
filter_dir=$(cache_value NIMBRA_CUPS_FILTER_DIR)

# Sets one string value in the registry file, keeping everything else (atomic replace).
set_registry_value() {
  REG_KEY="[$1]" REG_NAME=$2 REG_VALUE=$(printf '%s' "$3" | sed 's/\\/\\\\/g; s/"/\\"/g')
  export REG_KEY REG_NAME REG_VALUE
  mkdir -p "$(dirname "$registry")"
  [ -f "$registry" ] || : > "$registry"
  awk '
    function emit() { printf "\"%s\"=\"%s\"\n", ENVIRON["REG_NAME"], ENVIRON["REG_VALUE"]; done = 1 }
    /^\[/ { if (inside && !done) emit(); inside = (toupper($0) == toupper(ENVIRON["REG_KEY"])); print; next }
    inside && index(toupper($0), toupper("\"" ENVIRON["REG_NAME"] "\"=")) == 1 { if (!done) emit(); next }
    { print }
    END { if (!done) { if (!inside) printf "\n%s\n", ENVIRON["REG_KEY"]; emit() } }
  ' "$registry" > "$registry.new"
  chmod 0644 "$registry.new"
  mv "$registry.new" "$registry"
}
settings_key='HKEY_LOCAL_MACHINE\SOFTWARE\Varnell inc.\PDF Printer\Settings'
# The value of a name under the settings key ("" when missing).
registry_value() {
  REG_KEY="[$settings_key]" REG_NAME=$1 awk '
    /^\[/ { inside = (toupper($0) == toupper(ENVIRON["REG_KEY"])); next }
    inside && index(toupper($0), toupper("\"" ENVIRON["REG_NAME"] "\"=")) == 1 {
      value = substr($0, length(ENVIRON["REG_NAME"]) + 5); sub(/"[ \t]*$/, "", value)
      gsub(/\\"/, "\"", value); gsub(/\\\\/, "\\", value); print value; exit
    }' "$registry" 2>/dev/null
}
set_registry_default() { [ -n "$(registry_value "$1")" ] || set_registry_value "$settings_key" "$1" "$2"; }
set_registry_value "$settings_key" AppFolder "$app"
set_registry_value 'HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Nimbra Creator Monitor\Ports' 1 TVPDF29

# The settings library writes its own registry entries (its registration entry point).
"$app/register-component" "$app/libtvCfg.so"
# The C interface lives in the system's library folder; the loader's cache learns of it.
ldconfig

# The menu entry of the options dialog and the icon: the desktop's caches are refreshed where
# the tools exist (a desktop finds the new files on its next scan anyway).
datadir=$(cache_value CMAKE_INSTALL_PREFIX)/share
command -v update-desktop-database >/dev/null 2>&1 &&
  update-desktop-database -q "$datadir/applications" 2>/dev/null || true
command -v gtk-update-icon-cache >/dev/null 2>&1 &&
  gtk-update-icon-cache -q -t "$datadir/icons/hicolor" 2>/dev/null || true

chown root:root "$backend_dir/tvpdf29"
chmod 0700 "$backend_dir/tvpdf29"
for filter in nimbra-pdf nimbra-pdftops; do
  chown root:root "$filter_dir/$filter"
  chmod 0755 "$filter_dir/$filter"
done

# The work areas: root's folder, searchable but neither writable nor listable by others.
spool=/var/spool/nimbra-creator
mkdir -p "$spool"
chown root:root "$spool"
chmod 0711 "$spool"

# Jobs of users without an account here are delivered by a service account (never root) into
# one folder per user name below the remote folder.
set_registry_default RemoteJobs deliver
set_registry_default RemoteAccount nimbra-creator
set_registry_default RemoteFolder /srv/nimbra-creator
service=$(registry_value RemoteAccount)
remote=$(registry_value RemoteFolder)
if [ "$service" = nimbra-creator ] && ! getent passwd nimbra-creator >/dev/null; then
  if command -v adduser >/dev/null 2>&1; then
    adduser --system --group --home /var/lib/nimbra-creator --shell /usr/sbin/nologin \
      --gecos "Nimbra Creator jobs of users without an account" nimbra-creator >/dev/null
  else
    useradd --system --user-group --create-home --home-dir /var/lib/nimbra-creator \
      --shell /usr/sbin/nologin --comment "Nimbra Creator jobs of users without an account" \
      nimbra-creator
  fi
fi
if [ "$(id -u "$service" 2>/dev/null)" = 0 ]; then
  echo "RemoteAccount must not be root: jobs of users without an account are held until it is changed." >&2
elif getent passwd "$service" >/dev/null && [ ! -e "$remote" ]; then
  mkdir -p "$(dirname "$remote")"
  mkdir -m 0750 "$remote"
  chown "$service:$(id -gn "$service")" "$remote"
fi

# CUPS: the machine's scheduler, started when it is not running (machines without systemd too).
if ! lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  systemctl start cups >/dev/null 2>&1 || service cups start >/dev/null 2>&1 || /usr/sbin/cupsd
  i=0
  until lpstat -r 2>/dev/null | grep -q "scheduler is running"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "CUPS did not start." >&2; exit 1; fi
    sleep 0.1
  done
fi
ppd=$(mktemp /tmp/nimbra-creator-ppd-XXXXXX)
trap 'rm -f "$ppd"' EXIT
"$top/scripts/queue-ppd.sh" "$app/nimbra-creator.ppd" "$ppd"
lpadmin -p Nimbra_Creator -v tvpdf29:/TVPDF29 -P "$ppd" -D "Nimbra Creator" -E 2>/dev/null
cupsenable Nimbra_Creator
cupsaccept Nimbra_Creator
"$top/scripts/queue-policy.sh" local Nimbra_Creator
if [ "$shared" = yes ]; then
  # Clients on the local network find the queue (DNS-SD, IPP Everywhere) and print to
  # ipp://<this computer>:631/printers/Nimbra_Creator_Shared.
  lpadmin -p Nimbra_Creator_Shared -v tvpdf29:/TVPDF29 -P "$ppd" -D "Nimbra Creator (network)" -E 2>/dev/null
  cupsenable Nimbra_Creator_Shared
  cupsaccept Nimbra_Creator_Shared
  "$top/scripts/queue-policy.sh" network Nimbra_Creator_Shared
  cupsctl --share-printers
  if ! pgrep -x avahi-daemon >/dev/null 2>&1; then
    echo "Shared. Clients are told of it by DNS-SD only while avahi-daemon runs (scripts/install-deps.sh --shared installs it)."
  fi
fi

echo "Installed: gui, libtvpdf29.so, libtvCfg.so and config in $app, the backend in $backend_dir/tvpdf29,"
echo "the registry in $registry, and the CUPS queue Nimbra_Creator (tvpdf29:/TVPDF29)."
[ "$shared" = no ] || echo "Shared with the network as Nimbra_Creator_Shared."
echo "Jobs of users without an account here: $(registry_value RemoteJobs), as $service into $remote/<user>."
echo "Menu entry: $datadir/applications/nimbra-creator-options.desktop."
