#!/bin/sh
# Removes what install.sh installed (build folder default build/release): the settings
# library's registry entries (its unregistration entry point), the CUPS queue Nimbra_Creator,
# every installed file and the spool folder with the users' work areas. The registry file itself stays: it may hold an administrator's
# values. Run as root.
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
# The list install.sh kept; the registry file is on no list, so it stays.
if [ -f "$app/installed-files.txt" ]; then
  while IFS= read -r file; do [ -z "$file" ] || rm -f "$file"; done < "$app/installed-files.txt"
  rm -f "$app/installed-files.txt"
fi
rm -f "$prefix/bin/nimbra-creator-config"
# The users' work areas (job files of the spool folder).
rm -rf /var/spool/nimbra-creator
rmdir "$app" 2>/dev/null || true
ldconfig
echo "Removed Nimbra Creator (the registry file was kept)."
