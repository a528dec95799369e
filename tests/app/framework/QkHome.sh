#!/bin/bash
# The HOME-button menu of the real qk program, opened by a recorded remote on
# the project's default data: while it is open the game's frames stop and the
# menu's own frames are written beside them (home_000010.png ...), drawn.
#
# usage: QkHome.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data" "$WORK/save" "$WORK/frames"
pack_disc "$DEFAULT_DATA" "$WORK/data"
# The menu's files lie loose on the disc, as the run script puts them; no
# strap picture, so the start-up screen ends at once and HOME is allowed
# (from the second the boot's first loads leave the system messages free).
cp -r "$DEFAULT_DATA/HomeButton2" "$DEFAULT_DATA/nand" "$WORK/data/" || fail "no HOME files in the default data"

printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 60: remote 0 press HOME\nframe 62: remote 0 release HOME\nend 180\n' \
  > "$WORK/session.txt"
"$REMOTE_SCRIPT" "$WORK/session.txt" "$WORK/session.qkrr" > /dev/null || fail "qk_remote_script"

"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 150 --replay "$WORK/session.qkrr" \
  --screenshot-every 10 "$WORK/frames" > "$WORK/qk.log" 2>&1 || fail "qk exited $? (log: $WORK/qk.log)"

mean() {
  convert-im6.q16 "$1" -colorspace Gray -format '%[fx:mean*1000]' info: 2> /dev/null
}
[ -f "$WORK/frames/frame_000060.png" ] || fail "no game frame before the press"
# The menu holds the game: no game frame after the press is written.
[ ! -e "$WORK/frames/frame_000080.png" ] || fail "the game went on drawing under the HOME menu"
for f in 10 40; do
  file=$(printf '%s/frames/home_%06d.png' "$WORK" "$f")
  [ -f "$file" ] || fail "no $file"
  m=$(mean "$file")
  [ -n "$m" ] || fail "cannot read $file"
  # The default data draws nothing but black; the menu's panels are light.
  awk -v a="$m" 'BEGIN { exit !(a > 100) }' || fail "$file (mean $m) shows no menu"
done
cmp -s "$WORK/frames/frame_000060.png" "$WORK/frames/home_000010.png" && fail "the menu frame is the game's frame"
echo "HOME menu drawn: OK"
