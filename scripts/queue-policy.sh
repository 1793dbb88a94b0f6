#!/bin/sh
# Whose jobs a Nimbra Creator queue serves as their own: the one place where the installation
# (and a package's maintainer scripts) set a queue's CUPS policy. Run as root; CUPS_SERVER, when
# set, names the scheduler.
#
#   queue-policy.sh local QUEUE     printing on QUEUE needs authentication: CUPS's stock policy
#                                   "authenticated". A user on this computer prints without a
#                                   password prompt (lp authenticates through the local socket's
#                                   peer credentials), the backend gets that user's uid as
#                                   AUTH_UID and the job acts for the user's account; a claimed
#                                   name (lp -U someone) is refused with "Unauthorized".
#   queue-policy.sh network QUEUE   QUEUE is shared and open to every client (CUPS's policy
#                                   "default"): nothing proves a name there, so every job of it is
#                                   a remote user's job (delivered by the service account or held,
#                                   as the registry value RemoteJobs says).
#
# Why two queues when shared: CUPS never asks a client on this computer for authentication when
# the address alone lets it in, so one queue cannot both authenticate local users and let
# clients without an account here print.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: queue-policy.sh local|network QUEUE" >&2
  exit 2
fi
case "$1" in
local)
  if ! lpadmin -p "$2" -o printer-op-policy=authenticated -o printer-is-shared=false; then
    echo "CUPS has no policy \"authenticated\" (cupsd.conf): jobs of $2 are not authenticated and" \
      "are handled as remote users' jobs." >&2
    exit 1
  fi
  ;;
network)
  lpadmin -p "$2" -o printer-op-policy=default -o printer-is-shared=true
  ;;
*)
  echo "usage: queue-policy.sh local|network QUEUE" >&2
  exit 2
  ;;
esac
