#!/bin/bash
# The start-up strap of the real qk program on the project's default data:
# a headless run writing a frame every 10 shows the picture fading in, each
# of frames 10, 20 and 30 brighter than the one before; consoles of another
# video standard, language or aspect show their own picture.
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

"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 60 --screenshot-every 10 "$WORK/frames" \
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

# Every console the strap tells apart finds its own picture: a 50 Hz French
# console in 16:9 (noe/strap_fr_169), an NTSC Japanese one (other/strap__43).
# Each shows a lit strap, and not the default console's.
default_frame="$WORK/frames/frame_000030.png"
default_mean=$(mean "$default_frame")
i=0
for console in "tv_format = pal;language = french;aspect_ratio = 16:9" "language = japanese"; do
  i=$((i + 1))
  mkdir -p "$WORK/save_$i" "$WORK/frames_$i"
  echo "$console" | tr ';' '\n' > "$WORK/save_$i/sysconf.txt"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$i" --headless --frames 30 --screenshot-every 30 \
    "$WORK/frames_$i" > "$WORK/qk_$i.log" 2>&1 || fail "qk exited $? for '$console' (log: $WORK/qk_$i.log)"
  file="$WORK/frames_$i/frame_000030.png"
  [ -f "$file" ] || fail "no $file for '$console'"
  m=$(mean "$file")
  awk -v a="$m" -v b="$default_mean" 'BEGIN { exit !(a > b / 2) }' || fail "'$console': frame 30 (mean $m) shows no strap"
  cmp -s "$file" "$default_frame" && fail "'$console' shows the default console's picture"
  grep -q 'splash screen: no picture' "$WORK/qk_$i.log" && fail "'$console': its strap is missing"
done
echo "strap fades in: OK"
