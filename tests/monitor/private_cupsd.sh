#!/bin/sh
# A private CUPS spooler for the end-to-end test and the capture benchmark: its own cupsd.conf
# and cups-files.conf in a folder, a unix socket there, the given backend beside links to the
# system's filters and the queue's own filter (data/cups), and queues on it. Needs root (the
# backend runs as root).
#
#   private_cupsd.sh start DIR BACKEND REGISTRY [COPY-BACKEND]
#                                      starts cupsd; prints CUPS_SERVER's value. Its queues get
#                                      the policy the installation gives the local queue
#                                      (scripts/queue-policy.sh local: printing needs
#                                      authentication, which local users pass through the
#                                      socket's peer credentials). With NIMBRA_CUPS_PORT set it
#                                      also listens on 127.0.0.1 at that port and its queues get
#                                      the shared queue's policy (open, shared): a print server
#                                      on loopback
#   private_cupsd.sh client DIR        starts a cupsd with the system's backends (ipp) and no
#                                      Nimbra Creator parts: a client of such a print server
#   private_cupsd.sh queue DIR NAME URI [PPD]
#                                      adds a queue with the Nimbra Creator printer description
#                                      (default paper A4), or with the given PPD file, or with
#                                      CUPS's generic PostScript driver when PPD is "generic";
#                                      "raw" passes jobs on unchanged, "everywhere" asks the
#                                      printer at URI for its description (IPP Everywhere)
#   private_cupsd.sh stop DIR          stops it (the folder stays for the caller)
set -eu
cmd=$1
dir=$2
sock="$dir/cups.sock"
top=$(cd "$(dirname "$0")/../.." && pwd)

# Starts cupsd with the configuration in $dir/etc and waits for its socket.
run_cupsd() {
  /usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    > "$dir/log/cupsd.out" 2>&1 &
  echo $! > "$dir/cupsd.pid"
  i=0
  while [ ! -S "$sock" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
      echo "cupsd did not start:" >&2
      cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
  echo "$sock"
}

case "$cmd" in
start|client)
  backend=${3:-}
  registry=${4:-}
  mkdir -p "$dir/etc/ppd" "$dir/bin/backend" "$dir/spool/tmp" "$dir/cache" "$dir/state" \
           "$dir/log"
  chmod 0755 "$dir" "$dir/etc" "$dir/bin" "$dir/bin/backend"
  for sub in daemon driver monitor notifier cgi-bin; do
    ln -sfn "/usr/lib/cups/$sub" "$dir/bin/$sub"
  done
  # The system's filters and the queue's own; CUPS runs a filter only when root owns it and no
  # one else may change it or its folder.
  mkdir -p "$dir/bin/filter"
  chmod 0755 "$dir/bin/filter"
  for filter in /usr/lib/cups/filter/*; do ln -sfn "$filter" "$dir/bin/filter/"; done
  rm -f "$dir/bin/filter/nimbra-pdftops"
  if [ "$cmd" = client ]; then
    # A client sends its jobs on with the system's network backends.
    for b in ipp ipps http https; do
      [ -e "/usr/lib/cups/backend/$b" ] && ln -sfn "/usr/lib/cups/backend/$b" "$dir/bin/backend/"
    done
  else
    install -o root -g root -m 0755 "$top/data/cups/nimbra-pdftops" \
      "$dir/bin/filter/nimbra-pdftops"
    # CUPS runs a backend as root only when it is owned by root with no access for others.
    install -o root -g root -m 0700 "$backend" "$dir/bin/backend/tvpdf29"
    # A simple backend that only copies the job to a file (for comparisons).
    if [ $# -ge 5 ]; then install -o root -g root -m 0755 "$5" "$dir/bin/backend/copyfile"; fi
  fi
  chown -R root:lp "$dir/spool"
  chmod 0710 "$dir/spool"
  chmod 1770 "$dir/spool/tmp"
  cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
ServerBin $dir/bin
DataDir /usr/share/cups
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
${registry:+SetEnv NIMBRA_REGISTRY $registry}
${NIMBRA_SPOOL_FOLDER:+SetEnv NIMBRA_SPOOL_FOLDER $NIMBRA_SPOOL_FOLDER}
${NIMBRA_EVENT_FOLDER:+SetEnv NIMBRA_EVENT_FOLDER $NIMBRA_EVENT_FOLDER}
CONF
  cat > "$dir/etc/cupsd.conf" <<CONF
LogLevel info
Listen $sock
${NIMBRA_CUPS_PORT:+Listen 127.0.0.1:$NIMBRA_CUPS_PORT}
${NIMBRA_CUPS_PORT:+DefaultShared Yes}
Browsing No
DefaultAuthType Basic
WebInterface No
MaxJobs 0
MaxJobsPerPrinter 0
MaxJobsPerUser 0
PreserveJobHistory Yes
JobRetryInterval 1
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
  # CUPS's stock policy for queues whose users must authenticate (scripts/queue-policy.sh).
  sed -n '/^<Policy authenticated>/,/^<\/Policy>/p' /usr/share/cups/cupsd.conf.default \
    >> "$dir/etc/cupsd.conf"
  if [ "$cmd" = client ]; then
    echo none > "$dir/queue-policy"
  elif [ -n "${NIMBRA_CUPS_PORT:-}" ]; then
    echo network > "$dir/queue-policy"
  else
    echo local > "$dir/queue-policy"
  fi
  : > "$dir/etc/printers.conf"
  run_cupsd
  ;;
queue)
  name=$3
  uri=$4
  ppd=${5:-}
  if [ "$ppd" = generic ]; then
    CUPS_SERVER=$sock /usr/sbin/lpadmin -p "$name" -v "$uri" -m drv:///sample.drv/generic.ppd -E
  elif [ "$ppd" = raw ] || [ "$ppd" = everywhere ]; then
    CUPS_SERVER=$sock /usr/sbin/lpadmin -p "$name" -v "$uri" -m "$ppd" -E
  else
    if [ -z "$ppd" ]; then
      ppd="$dir/nimbra-creator.ppd"
      "$top/scripts/queue-ppd.sh" "$top/data/cups/nimbra-creator.ppd" "$ppd" A4
    fi
    CUPS_SERVER=$sock /usr/sbin/lpadmin -p "$name" -v "$uri" -P "$ppd" -E
  fi
  policy=$(cat "$dir/queue-policy" 2>/dev/null || echo none)
  if [ "$policy" != none ]; then
    CUPS_SERVER=$sock "$top/scripts/queue-policy.sh" "$policy" "$name" >/dev/null
  fi
  CUPS_SERVER=$sock /usr/sbin/cupsaccept "$name" 2>/dev/null || true
  CUPS_SERVER=$sock /usr/sbin/cupsenable "$name"
  ;;
stop)
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
  ;;
*)
  echo "usage: $0 start|queue|stop DIR ..." >&2
  exit 2
  ;;
esac
