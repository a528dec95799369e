#!/bin/bash
# The text demo map of the default data (world/demo/text.isc: titles, a
# counter, a scrolling line, a 3D and a 2D multi text box), shown by the
# real qk program: a replay presses A once the strap has shown for a second;
# chosen frames equal the reference pictures pixel for pixel, two runs (where
# two_runs holds: the release build) give the same frames and the same
# digest lines, and the "text" stream of the digest moves while the line
# scrolls.
#
# usage: QkTextMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/text.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --replay "$WORK/press.qkrr" \
    --map "$MAP" --digest-every 30 --screenshot-every 30 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 6 objects$" "$WORK/one.log" ||
  fail "the text map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

for frame in 180 240; do
  matches_reference "$WORK/frames_one/frame_000$frame.png" "$GOLDEN/text_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/text_map_$frame.png (see $WORK/frames_one)"
done

text() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " text [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(text 240)" ] || fail "no text stream in the digest"
[ "$(text 210)" != "$(text 240)" ] || fail "the text stream stands still while the line scrolls"
echo "text map: OK"
