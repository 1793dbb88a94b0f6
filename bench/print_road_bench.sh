#!/bin/sh
# Side-by-side benchmark of the print road: the time from `lp` to the finished PDF for documents
# as desktop applications print them (tests/tools/make_application_pdfs: embedded TrueType
# fonts, Cyrillic and CJK text, drawing, a photo, transparency, a form, mixed page sizes), on
#   - the Nimbra Creator queue of a private cupsd (the installation's printer description and
#     filter, backend tvpdf29 -> gui as the user),
#   - a queue on the same cupsd and description whose backend only copies what CUPS hands it to
#     a file (what CUPS itself costs; a PDF job arrives as PDF), and
#   - a cups-pdf queue set up as Debian's printer-driver-cups-pdf package sets up its queue "PDF"
#     (its printer description, the printer option pdftops-renderer-default=pdftocairo), on the
#     same cupsd, when that package is installed (apt-get install printer-driver-cups-pdf; the
#     tests do not need it),
# and, on the job the copying queue captured (the PDF itself), gui in job mode against bare
# Ghostscript with the same device and parameters on the same file (what gui adds to Ghostscript).
# The runs alternate between the roads; it prints the median of each and the ratios. The
# machine may be shared: take the medians of several runs, not one run. Run as root:
#   bench/print_road_bench.sh [build-folder] [runs]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/release}" && pwd)
runs=${2:-5}
backend="$build/monitor/backend/tvpdf29"
gui="$build/gui/ui/gui"
maker="$build/tests/tools/make_application_pdfs"
writer="$build/bench/write_pdf_parameters"
for f in "$backend" "$gui" "$maker" "$writer"; do
  [ -x "$f" ] || { echo "missing $f: build first (scripts/build.sh $build)" >&2; exit 1; }
done
[ "$(id -u)" -eq 0 ] || { echo "run as root (cupsd runs the backend as root)" >&2; exit 1; }

work=$(mktemp -d /tmp/nimbra-print-road-bench-XXXXXX)
chmod 0755 "$work"
user=nimbra-road-$$
uid=none
cleanup() {
  "$top/tests/monitor/private_cupsd.sh" stop "$work/cups" || true
  userdel -r "$user" >/dev/null 2>&1 || true
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f\n", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Waits (polling every 10 ms, at most 120 s) until the shell condition holds; on a time-out it
# shows what the queues say (a held job names its cause).
wait_for() {
  i=0
  until eval "$1"; do
    i=$((i + 1))
    if [ $i -ge 12000 ]; then
      echo "timed out waiting for: $1" >&2
      CUPS_SERVER="$work/cups/cups.sock" lpstat -l -o >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.01
  done
}
job_id() { sed -n 's/.*request id is [A-Za-z_-]*-\([0-9]*\).*/\1/p'; }

# The documents: every application document once, and a 36-page text document.
mkdir -m 0755 "$work/docs"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$maker" "$work/docs" 2>/dev/null
set --
for i in $(seq 1 18); do set -- "$@" "$work/docs/text.pdf"; done
qpdf --empty --pages "$@" -- "$work/docs/manual.pdf"
qpdf --empty --pages "$work/docs/text.pdf" "$work/docs/letter.pdf" "$work/docs/drawing.pdf" \
  "$work/docs/mixed.pdf" "$work/docs/photo.pdf" "$work/docs/transparency.pdf" \
  "$work/docs/form.pdf" -- "$work/docs/collection.pdf"
chmod 0644 "$work/docs/"*
documents="manual collection"

# The copying backend (run by CUPS as lp: mode 0755).
mkdir -m 0777 "$work/captured"
cat > "$work/copyfile" <<SH
#!/bin/sh
[ \$# -eq 0 ] && exit 0
if [ \$# -ge 6 ]; then cat "\$6"; else cat; fi > "$work/captured/job-\$1.tmp"
mv "$work/captured/job-\$1.tmp" "$work/captured/job-\$1.ps"
SH

mkdir -m 0755 "$work/app"
cp "$gui" "$(dirname "$gui")/nimbra-desktop.so" "$work/app/"
cat > "$work/registry.reg" <<REG
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varnell inc.\\PDF Printer\\Settings]
"AppFolder"="$work/app"

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Nimbra Creator Monitor\\Ports]
"1"="TVPDF29"
REG
chmod 0644 "$work/registry.reg"

# The work areas of the users (the installation makes /var/spool/nimbra-creator).
mkdir -m 0711 "$work/workareas"
export NIMBRA_SPOOL_FOLDER="$work/workareas"

mkdir -m 0755 "$work/cups"
"$top/tests/monitor/private_cupsd.sh" start "$work/cups" "$backend" "$work/registry.reg" \
  "$work/copyfile" >/dev/null
"$top/tests/monitor/private_cupsd.sh" queue "$work/cups" Nimbra_Creator tvpdf29:/TVPDF29 2>/dev/null
"$top/tests/monitor/private_cupsd.sh" queue "$work/cups" CopyOnly copyfile:/stream 2>/dev/null
private=$work/cups/cups.sock

# cups-pdf's queue, as Debian's package makes it, when the package is installed.
pdfqueue=
cupspdf_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if [ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$cupspdf_ppd" ]; then
  install -o root -g root -m 0700 /usr/lib/cups/backend/cups-pdf "$work/cups/bin/backend/cups-pdf"
  CUPS_SERVER=$private lpadmin -p CupsPdf -v cups-pdf:/ -P "$cupspdf_ppd" \
    -o pdftops-renderer-default=pdftocairo -E
  pdfqueue=CupsPdf
fi

useradd -m -s /bin/sh "$user"
uid=$(id -u "$user")
home=$(getent passwd "$user" | cut -d: -f6)
settings="$home/.config/Varnell inc./PDF Printer"
mkdir -p "$settings" "$home/out"
printf '[PDF Printer]\r\noutput=%s/out/<title>.pdf\r\nshowsettings=never\r\nshowsaveas=never\r\nshowpdf=no\r\nstatusfile=%s/status.ini\r\n' \
  "$home" "$home" > "$settings/settings@Nimbra_Creator.ini"
chown -R "$user:" "$home/.config" "$home/out"
as_user() { runuser -u "$user" -- "$@"; }

# gui in job mode on a captured stream, as the monitor starts it, and bare Ghostscript.
gui_env() {
  env -i HOME="$work/guihome" XDG_CONFIG_HOME="$work/guihome/.config" TMPDIR="$work/guitmp" \
    NIMBRA_REGISTRY="$work/registry.reg" NIMBRA_SPOOL_FOLDER="$work/workareas" PATH=/usr/local/bin:/usr/bin:/bin "$@"
}
mkdir -p "$work/guihome/.config/Varnell inc./PDF Printer" "$work/guitmp" "$work/spool"
printf '[PDF Printer]\r\n  output=%s/gui.pdf\r\n  showsaveas=never\r\n  showsettings=never\r\n  showpdf=no\r\n  showprogress=no\r\n  showprogressfinished=no\r\n' \
  "$work" > "$work/guihome/.config/Varnell inc./PDF Printer/settings@Nimbra_Creator.ini"

for d in $documents; do : > "$work/$d.nimbra"; : > "$work/$d.copy"; : > "$work/$d.cupspdf"; : > "$work/$d.gui"; : > "$work/$d.gs"; done
# The machine may be shared: its load (1, 5, 15 minutes) is printed with the figures.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for run in $(seq 1 "$runs"); do
  for d in $documents; do
    doc="$work/docs/$d.pdf"
    # Nimbra Creator: lp -> finished PDF (the status file names it once it is delivered).
    rm -f "$home/status.ini"
    title="Bench $d $run"
    start=$(now)
    as_user env CUPS_SERVER="$private" lp -d Nimbra_Creator -t "$title" "$doc" >/dev/null
    wait_for "[ -f '$home/status.ini' ] && iconv -f UTF-16LE -t UTF-8 '$home/status.ini' 2>/dev/null | grep -q '$title.pdf'"
    elapsed "$start" >> "$work/$d.nimbra"

    # CUPS alone: the same job through the copying backend.
    start=$(now)
    id=$(as_user env CUPS_SERVER="$private" lp -d CopyOnly -t "Copy $run" "$doc" | job_id)
    wait_for "[ -f '$work/captured/job-$id.ps' ]"
    elapsed "$start" >> "$work/$d.copy"
    stream="$work/captured/job-$id.ps"

    # cups-pdf: lp -> its PDF in the user's ~/PDF, the job done.
    if [ -n "$pdfqueue" ]; then
      rm -rf "$home/PDF"
      start=$(now)
      id=$(as_user env CUPS_SERVER="$private" lp -d "$pdfqueue" -t "cupspdf-$d-$run" "$doc" | job_id)
      wait_for "ls '$home/PDF/'*.pdf >/dev/null 2>&1 && ! CUPS_SERVER='$private' lpstat -o '$pdfqueue' 2>/dev/null | grep -q -- '-$id '"
      elapsed "$start" >> "$work/$d.cupspdf"
    fi

    # gui alone on the captured stream, then bare Ghostscript with the same parameters.
    cp "$stream" "$work/spool/job.ps"
    start=$(now)
    gui_env "$gui" "ps=$work/spool/job.ps" "sessionid=bench$run$d" "doc=Bench" \
      "printer=Nimbra_Creator" >/dev/null 2>&1
    elapsed "$start" >> "$work/$d.gui"
    "$writer" "$work/bare.gs" "$work/bare.pdf" "$work/bare.out" "$stream"
    start=$(now)
    gs "@$work/bare.gs" >/dev/null 2>&1
    elapsed "$start" >> "$work/$d.gs"
  done
done

printf 'Medians of %d runs (the machine is shared: single runs vary); load average %s before, %s after:\n' \
  "$runs" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
for d in $documents; do
  pages=$(pdfinfo "$work/docs/$d.pdf" | sed -n 's/^Pages: *//p')
  nimbra=$(median < "$work/$d.nimbra")
  copy=$(median < "$work/$d.copy")
  guim=$(median < "$work/$d.gui")
  gsm=$(median < "$work/$d.gs")
  printf '%s (%s pages):\n' "$d" "$pages"
  printf '  lp -> PDF, Nimbra Creator queue:     %7.3f s\n' "$nimbra"
  printf '  lp -> file, copying backend:         %7.3f s   Nimbra / copying = %s\n' "$copy" "$(ratio "$nimbra" "$copy")"
  if [ -n "$pdfqueue" ]; then
    cupspdf=$(median < "$work/$d.cupspdf")
    printf '  lp -> PDF, cups-pdf queue:           %7.3f s   Nimbra / cups-pdf = %s\n' "$cupspdf" "$(ratio "$nimbra" "$cupspdf")"
  fi
  printf '  gui on the captured job:             %7.3f s\n' "$guim"
  printf '  bare Ghostscript, same parameters:   %7.3f s   gui / Ghostscript = %s\n' "$gsm" "$(ratio "$guim" "$gsm")"
done
[ -n "$pdfqueue" ] || echo "cups-pdf is not installed (apt-get install printer-driver-cups-pdf): no comparison with it."
