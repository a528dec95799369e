#!/bin/bash
# The dialog demo map of the default data (world/demo/dialog.isc), shown by
# the real qk program: the demo character gets its balloon from the spawn
# pool, and its tape gives it two lines ("Hello, dancer!" at a quarter
# second, "Zurück zur Bühne" at two seconds) that the balloon above it
# reveals a character an update. Frame 30 shows the first line cut after
# "danc", frame 130 the second one after "Zurück" (the u with its umlaut
# whole, never half a sequence); both equal the reference pictures pixel
# for pixel, and two runs give the same frames. The reveal moves: frames
# 20 and 30 differ.
#
# usage: QkDialogMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP_DIR]
# With KEEP_DIR the chosen frames are copied there (to look at, then to
# take as new references by hand).
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5 KEEP=${6:-}
CONVERT=convert-im6.q16
MAP=world/demo/dialog.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 140 --verbose \
    --map "$MAP" --map-tape PLAY --screenshot-every 10 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"

grep -q "^Start map '$MAP': loaded, 1 scenes, 1 objects$" "$WORK/one.log" ||
  fail "the dialog map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^dialog: 'speaker' has its balloon 'world/demo/balloon.tpl'$" "$WORK/one.log" ||
  fail "the speaker got no balloon"
grep -q "^Start map: 'speaker' says \"Hello, dancer!\"$" "$WORK/one.log" || fail "the first line was not given"
grep -q "^Start map: 'speaker' says \"Zurück zur Bühne\"$" "$WORK/one.log" || fail "the second line was not given"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
for f in "$WORK"/frames_one/*.png; do
  cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
done

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
if [ -n "$KEEP" ]; then
  mkdir -p "$KEEP"
  for frame in 000030 000130; do cp "$WORK/frames_one/frame_$frame.png" "$KEEP/dialog_map_$frame.png"; done
fi
for frame in 000030 000130; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dialog_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/dialog_map_$frame.png (see $WORK/frames_one)"
done
[ "$(pixels "$WORK/frames_one/frame_000020.png")" != "$(pixels "$WORK/frames_one/frame_000030.png")" ] ||
  fail "the reveal does not move between frames 20 and 30"
echo "Dialog map: OK"
