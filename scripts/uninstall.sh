#!/bin/sh
# Removes what install.sh installed (build folder default build/release): the settings
# library's registry entries (its unregistration entry point), the CUPS queues Nimbra_Creator and
# Nimbra_Creator_Shared,
# every installed file, the spool folder with the users' work areas and the service account
# nimbra-creator with its home. The registry file itself stays: it may hold an administrator's
# values; so do the documents delivered into /srv/nimbra-creator. Sharing CUPS's printers
# (cupsctl --share-printers) is CUPS's own setting and stays. Run as root.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}

if [ "$(id -u)" -ne 0 ]; then
  echo "uninstall.sh must run as root." >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "No build in $build: name the build folder that was installed." >&2
  exit 1
fi
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
app=$(cache_value NIMBRA_APP_FOLDER)
prefix=$(cache_value CMAKE_INSTALL_PREFIX)

if [ -x "$app/register-component" ] && [ -f "$app/libtvCfg.so" ]; then
  "$app/register-component" -u "$app/libtvCfg.so"
fi
lpadmin -x Nimbra_Creator 2>/dev/null || true
lpadmin -x Nimbra_Creator_Shared 2>/dev/null || true
# The list install.sh kept; the registry file is on no list, so it stays.
if [ -f "$app/installed-files.txt" ]; then
  # The list has no line end after its last name; that name is removed too.
  while IFS= read -r file || [ -n "$file" ]; do
    [ -z "$file" ] || rm -f "$file"
  done < "$app/installed-files.txt"
  rm -f "$app/installed-files.txt"
fi
rm -f "$prefix/bin/nimbra-creator-config"
# The users' work areas (job files of the spool folder).
rm -rf /var/spool/nimbra-creator
# The service account of jobs of users without an account, when the installation made it, with
# its home (its settings files). The documents delivered for those users stay; their folder goes
# only when it holds nothing.
if getent passwd nimbra-creator | grep -q 'Nimbra Creator jobs of users without an account'; then
  userdel --remove nimbra-creator 2>/dev/null || userdel nimbra-creator
fi
if [ -d /srv/nimbra-creator ] && ! rmdir /srv/nimbra-creator 2>/dev/null; then
  echo "Kept /srv/nimbra-creator: it holds documents delivered for users without an account."
fi
rmdir "$app" 2>/dev/null || true
ldconfig
echo "Removed Nimbra Creator (the registry file was kept)."
