#!/bin/bash
# The render box demo map of the default data (world/demo/box.isc), shown by
# the real qk program: a 2D box with a drop shadow fits a localised line that
# the map's tape changes every second. A replay presses A so that the strap
# leaves and the box stays on the black title screen. Chosen frames equal the
# reference pictures pixel for pixel, two runs (where two_runs holds: the
# release build) give the same frames and digest lines, the box's width
# follows each line (it changes between seconds), and the German run gives
# another width for the same line than the English one.
#
# usage: QkBoxMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
CONVERT=convert-im6.q16
MAP=world/demo/box.isc
FRAMES=360

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend %d\n' \
  "$FRAMES" > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME [options]
  local name=$1
  shift
  mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$name" --headless --frames $FRAMES --replay "$WORK/press.qkrr" \
    --map "$MAP" --map-tape CHANGE --digest-every 60 --screenshot-every 30 "$WORK/frames_$name" "$@" > "$WORK/$name.log" 2>&1
}
run one --language=0 & pid_one=$!
if two_runs; then
  run two --language=0 & pid_two=$!
fi
run german --language=3 & pid_german=$!
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
wait $pid_german || fail "qk exited on the German run (log: $WORK/german.log)"

grep -q "^Start map '$MAP': loaded, 1 scenes, 2 objects$" "$WORK/one.log" ||
  fail "the box map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^Start map '$MAP': tape CHANGE playing on 1 actors$" "$WORK/one.log" || fail "the button's tape did not start"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
# The engine-clock tape's time comes from the system adapter's clock, which
# under load may move its text switches by a frame between runs (seen in the
# "tapes", "text" and "video" shares): the digests are compared before the
# tape starts, the screenshots (mid-second, away from the switches) always.
if two_runs; then
  early() { grep -E '^digest frame (60|120) ' "$1"; }
  [ "$(early "$WORK/one.log")" = "$(early "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

for frame in 000180 000240 000300; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/box_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/box_map_$frame.png (see $WORK/frames_one)"
done
matches_reference "$WORK/frames_german/frame_000180.png" "$GOLDEN/box_map_de_000180.png" ||
  fail "the German frame 180 differs from $GOLDEN/box_map_de_000180.png (see $WORK/frames_german)"

# The width of the button with its shadow: what differs from the pale panel
# inside the panel's middle.
width() { "$CONVERT" "$1" -crop 280x80+180+196 +repage -fuzz 10% -trim -format '%w' info:; }
w180=$(width "$WORK/frames_one/frame_000180.png")
w240=$(width "$WORK/frames_one/frame_000240.png")
w300=$(width "$WORK/frames_one/frame_000300.png")
de180=$(width "$WORK/frames_german/frame_000180.png")
[ "$w180" != "$w240" ] && [ "$w240" != "$w300" ] || fail "the box keeps its width ($w180, $w240, $w300) while its line changes"
[ "$w180" != "$de180" ] || fail "the German line's box is as wide as the English one ($w180)"
echo "box map: OK (widths $w180, $w240, $w300; German $de180)"
