#!/bin/bash
# The widgets demo map of the default data (world/demo/widgets.isc), shown by
# the real qk program: a change-page button's group spawns its frame and
# label off screen, links them to itself once both are loaded and fades them
# in with its "INIT" tape. The log names the widget ready with its two
# elements; chosen frames equal the reference pictures pixel for pixel (frame
# 8: nothing on screen before the elements are linked; 40: the frame and its
# label half faded in; 160: the settled button), and two runs (where
# two_runs holds: the release build) give the same frames.
#
# usage: QkWidgetsMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
CONVERT=convert-im6.q16
MAP=world/demo/widgets.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 160 --verbose \
    --map "$MAP" --screenshot-every 4 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 1 objects$" "$WORK/one.log" ||
  fail "the widgets map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
grep -q "widget 'button': 2 elements linked, INIT played" "$WORK/one.log" ||
  fail "the button's elements were not linked: $(grep -i 'widget' "$WORK/one.log" | head -5)"
if two_runs; then
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
for frame in 000008 000040 000160; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/widgets_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/widgets_map_$frame.png (see $WORK/frames_one)"
done
# The fade moves between the chosen frames.
[ "$(pixels "$WORK/frames_one/frame_000040.png")" != "$(pixels "$WORK/frames_one/frame_000160.png")" ] ||
  fail "the button does not fade in"
echo "Widgets map: OK"
