#!/bin/bash
# The drawables demo map of the default data (world/demo/drawables.isc),
# shown by the real qk program under the map's fixed camera: a plain
# material quad, a quad whose PLAY tape moves its pivot, tints it red and
# fades it, a wobbling atlas mesh, a spinning textured sprite showing cell 5
# of the sheet and a flip-book stepping one cell every 30 frames, all cut
# from one sheet of numbered cells. Chosen frames equal the reference
# pictures pixel for pixel (30: the tape's quad tinted red with its pivot on
# its top-left corner, the flip-book on cell 0; 180: that quad faded near
# black, the flip-book on 5, the sprite upside down; 240: that quad back,
# the flip-book on 7), two runs (where two_runs holds: the release build)
# give the same frames, and the picture moves between them (the sprite
# turns, the mesh wobbles, the flip-book steps).
#
# usage: QkDrawablesMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
CONVERT=convert-im6.q16
MAP=world/demo/drawables.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --verbose \
    --map "$MAP" --map-tape PLAY --screenshot-every 30 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 5 objects$" "$WORK/one.log" ||
  fail "the drawables map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
for frame in 000030 000180 000240; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/drawables_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/drawables_map_$frame.png (see $WORK/frames_one)"
done
[ "$(pixels "$WORK/frames_one/frame_000210.png")" != "$(pixels "$WORK/frames_one/frame_000240.png")" ] ||
  fail "nothing moves between frames 210 and 240"
echo "Drawables map: OK"
