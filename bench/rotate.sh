#!/bin/sh
# The anchor of the small-tray benchmark: what a user might write instead of
# kestrel for one linear tray. It reads the tray's state file, finds the
# slide after the one named there (the first after the last, or when the
# state is empty or names no slide), writes the new state through a temporary
# file and mv, and cp's the slide over the destination.
#
#   rotate.sh ROOT TRAY_FILE STATE_FILE
#
# ROOT is the host folder of drive C:, TRAY_FILE and STATE_FILE are host
# paths. The tray file is kestrel's: a DESTINATION=C:\... line, then one
# "NAME, description" line per slide, with CR LF line ends.
set -eu
root=$1
tray=$2
state=$3
cr=$(printf '\r')

previous=
if [ -f "$state" ]; then
  IFS= read -r previous < "$state" || true
  previous=${previous%"$cr"}
fi

first=
chosen=
take_next=no
destination=
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%"$cr"}
  if [ -z "$destination" ]; then
    destination=${line#DESTINATION=}
    continue
  fi
  name=${line%,*}
  [ -n "$first" ] || first=$name
  if [ "$take_next" = yes ]; then
    chosen=$name
    break
  fi
  [ "$name" = "$previous" ] && take_next=yes
done < "$tray"
[ -n "$chosen" ] || chosen=$first

# C:\SHOW\OUT.TXT -> ROOT/SHOW/OUT.TXT
destination=${destination#[Cc]:}
target=$root
rest=$destination
while [ -n "$rest" ]; do
  part=${rest%%\\*}
  [ "$part" = "$rest" ] && rest= || rest=${rest#*\\}
  [ -n "$part" ] && target=$target/$part
done

printf '%s\r\n' "$chosen" > "$state.tmp"
mv -f "$state.tmp" "$state"
cp "${tray%/*}/$chosen" "$target"
