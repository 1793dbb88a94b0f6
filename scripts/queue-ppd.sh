#!/bin/sh
# Writes the printer description of the Nimbra Creator queue with the machine's paper size as
# its default paper (the size a job gets that names none, such as a plain text file):
#   queue-ppd.sh SOURCE.ppd OUTPUT.ppd [paper]
# The paper is the given one, else the first word of /etc/papersize (Debian's system paper
# size), else A4. Pages of a PDF keep their own size whatever the default.
set -eu
source=$1
output=$2
paper=${3:-}
if [ -z "$paper" ] && [ -r /etc/papersize ]; then
  paper=$(sed -n '/^[[:space:]]*[^#[:space:]]/{s/^[[:space:]]*\([^[:space:]]*\).*/\1/p;q}' /etc/papersize)
fi
case $(printf '%s' "$paper" | tr 'A-Z' 'a-z') in
  letter) name=Letter ;;
  legal) name=Legal ;;
  executive) name=Executive ;;
  tabloid | ledger | 11x17) name=Tabloid ;;
  a3) name=A3 ;;
  a5) name=A5 ;;
  a6) name=A6 ;;
  b5) name=B5 ;;
  *) name=A4 ;;
esac
sed "s/^\*Default\(PageSize\|PageRegion\|ImageableArea\|PaperDimension\): .*/*Default\1: $name/" \
  "$source" > "$output"
