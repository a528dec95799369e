#!/bin/bash
# The save notice of the real qk program on the default data: a save asked
# at frame 20 (--save-at) shows "Saving..." near the bottom right of the
# screen while it is written, and the notice goes once the save is over and
# it has been up for its minimum time. Frame 40 (the notice up) and frame 200
# (gone) equal the reference pictures pixel for pixel; the notice's part of
# frame 20, before the save, is the same as frame 200's.
# The default data's game configuration does not name the notice's scene yet
# (every run that reaches the title would show the notice over the title's
# first save), so the run's disc carries the configuration cooked again with
# the scene named.
#
# usage: QkSaveNotice.sh QK BUNDLEPACK DATACOOK GAMECONFIG_SOURCE DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 DATACOOK=$3 GAMECONFIG=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=200

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
mkdir -p "$WORK/frames"
cp -r "$DEFAULT_DATA" "$WORK/variant" || fail "cannot copy the default data"
{ cat "$GAMECONFIG"; echo "uiScene savenotice world/ui/screens/savenotice.isc"; } > "$WORK/gameconfig.tpl.txt"
"$DATACOOK" template --lip "$WORK/gameconfig.tpl.txt" \
  "$WORK/variant/cache/qan_cooked/wii/enginedata/config/gameconfig.tpl.ckd" > /dev/null || fail "datacook gameconfig"
pack_disc "$WORK/variant" "$WORK/data"
"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames $FRAMES --save-at 20 \
  --screenshot-every 20 "$WORK/frames" > "$WORK/run.log" 2>&1 || fail "qk exited $? (log: $WORK/run.log)"
L=$WORK/run.log

grep -qxF "qk: save asked at frame 20: result 0" "$L" || fail "the save was not written: $(grep 'save asked' "$L")"
! grep -q '^error:' "$L" || fail "errors in the run: $(grep '^error:' "$L" | head -5)"
# The notice's corner of the screen (640 x 456 output).
corner=220x80+430+340
[ "$(pixels "$WORK/frames/frame_000020.png" $corner)" = "$(pixels "$WORK/frames/frame_000200.png" $corner)" ] ||
  fail "the notice's corner differs before the save and after the notice went (see $WORK/frames)"
[ "$(pixels "$WORK/frames/frame_000040.png" $corner)" != "$(pixels "$WORK/frames/frame_000200.png" $corner)" ] ||
  fail "no notice while the save was written (see $WORK/frames)"

for frame in 000040 000200; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames/frame_$frame.png" "$GOLDEN/save_notice_$frame.png"
    continue
  fi
  [ "$(pixels "$WORK/frames/frame_$frame.png")" = "$(pixels "$GOLDEN/save_notice_$frame.png")" ] ||
    fail "frame $frame differs from $GOLDEN/save_notice_$frame.png (see $WORK/frames)"
done
echo "save notice: OK"
