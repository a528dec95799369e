#!/bin/bash
# The start-up strap of the real qk program on the project's default data:
# a headless run writing a frame every 10 shows the picture fading in, each
# of frames 10, 20 and 30 brighter than the one before.
#
# usage: QkSplash.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 WORK=$4

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data" "$WORK/save" "$WORK/frames"
pack_disc "$DEFAULT_DATA" "$WORK/data"
# The console's own pictures lie loose on the disc, as the run script puts them.
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"

"$QK" --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 60 --screenshot-every 10 "$WORK/frames" \
  > "$WORK/qk.log" 2>&1 || fail "qk exited $? (log: $WORK/qk.log)"

# Mean brightness of a frame, from ImageMagick.
mean() {
  convert-im6.q16 "$1" -colorspace Gray -format '%[fx:mean*1000]' info: 2> /dev/null
}
prev=-1
for f in 10 20 30; do
  file=$(printf '%s/frames/frame_%06d.png' "$WORK" "$f")
  [ -f "$file" ] || fail "no $file"
  m=$(mean "$file")
  [ -n "$m" ] || fail "cannot read $file"
  awk -v a="$m" -v b="$prev" 'BEGIN { exit !(a > b + 5) }' || fail "frame $f (mean $m) not brighter than the one before ($prev)"
  prev=$m
done
echo "strap fades in: OK"
