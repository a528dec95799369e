#!/bin/bash
# The UI demo map of the default data (world/demo/ui.isc), shown by the real
# qk program: a 2D panel springs in with three bound lines (one of them
# fading in instead) while the start-up strap fades in; a replay presses A
# so that the strap leaves and the settled panel stays on the black title
# screen. Chosen frames of the spring and of the settled panel equal the
# reference pictures pixel for pixel, two runs (where two_runs holds: the
# release build) give the same frames and the same digest lines, the "text"
# stream of the digest moves while the panel springs and the line fades, and
# the settled panel stands still.
#
# usage: QkUiMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/ui.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --replay "$WORK/press.qkrr" \
    --map "$MAP" --digest-every 30 --screenshot-every 4 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 4 objects$" "$WORK/one.log" ||
  fail "the UI map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

for frame in 000008 000012 000240; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/ui_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/ui_map_$frame.png (see $WORK/frames_one)"
done
# The spring moves the panel between its chosen frames; once settled it
# stands still.
[ "$(pixels "$WORK/frames_one/frame_000004.png")" != "$(pixels "$WORK/frames_one/frame_000008.png")" ] ||
  fail "the panel does not move while it springs"
[ "$(pixels "$WORK/frames_one/frame_000200.png")" = "$(pixels "$WORK/frames_one/frame_000240.png")" ] ||
  fail "the settled panel still moves"

text() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " text [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(text 30)" ] || fail "no text stream in the digest"
[ "$(text 30)" != "$(text 60)" ] || fail "the text stream stands still while the line fades in"
echo "UI map: OK"
