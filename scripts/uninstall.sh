#!/bin/sh
# Removes what install.sh installed (build folder default build/release): the CUPS queues on
# the monitor's port (Nimbra_Creator, and Nimbra_Creator_Shared when shared) and the settings library's class registration (the application folder's
# `setup`), every installed file, the installation's registry file installed.reg, the spool
# folder with the users' work areas and the service account nimbra-creator with its home. The
# administrator's registry file stays (it holds an administrator's values), and so do documents
# delivered for users without an account here (RemoteFolder). Sharing CUPS's printers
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
installed=$(cache_value NIMBRA_INSTALLED_REGISTRY)
admin=$(cache_value NIMBRA_ADMIN_REGISTRY)

if [ -x "$app/setup" ]; then
  "$app/setup" remove-queues
  "$app/setup" unregister
fi
# The list install.sh kept; the administrator's registry file is taken off it, so it stays.
if [ -f "$app/installed-files.txt" ]; then
  # The list has no line end after its last name; that name is removed too.
  while IFS= read -r file || [ -n "$file" ]; do
    [ -z "$file" ] || [ "$file" = "$admin" ] || rm -f "$file"
  done < "$app/installed-files.txt"
  rm -f "$app/installed-files.txt"
fi
rm -f "$installed" "$installed.lock"
# The users' work areas (job files of the spool folder).
rm -rf /var/spool/nimbra-creator
# The service account of jobs of users without an account, when the installation made it, with
# its home (its settings files); documents delivered into the remote folder below it stay.
home=/var/lib/nimbra-creator
if [ -d "$home/remote" ] && [ -n "$(ls -A "$home/remote")" ]; then
  find "$home" -mindepth 1 -maxdepth 1 ! -name remote -exec rm -rf {} +
  echo "Kept $home/remote and the account nimbra-creator: documents delivered for users without an account."
elif getent passwd nimbra-creator | grep -q 'Nimbra Creator jobs of users without an account'; then
  userdel --remove nimbra-creator 2>/dev/null || userdel nimbra-creator
  rm -rf "$home"
fi
rmdir "$app" 2>/dev/null || true
ldconfig
echo "Removed Nimbra Creator (the administrator's registry file $admin was kept)."
