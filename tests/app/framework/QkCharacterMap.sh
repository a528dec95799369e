#!/bin/bash
# The animated-character demo map of the default data
# (world/demo/character.isc), shown by the real qk program: on the left the
# demo character (skeleton, patch bank and atlas cooked from text) breathing
# until its PLAY tape switches it to the wave at tick 48, on the right its
# twin driven by an animation tree that breathes once and waves once in turn,
# cross-fading its pose over 12 frames at each change (logged twice in the
# 120 frames). Chosen frames equal the reference pictures pixel for pixel
# (frame 100: the left figure's arm raised and bent), two runs (where
# two_runs holds: the release build) give the same frames and the same
# "anim" digest lines (the bone poses of both characters), and the picture
# moves between frames (the breathing body
# rises and falls).
#
# usage: QkCharacterMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
CONVERT=convert-im6.q16
MAP=world/demo/character.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 120 --verbose \
    --map "$MAP" --map-tape PLAY --screenshot-every 20 "$WORK/frames_$1" --digest-every 10 > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 2 objects$" "$WORK/one.log" ||
  fail "the character map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^Start map '$MAP': tape PLAY playing on 1 actors$" "$WORK/one.log" || fail "the wave tape did not start"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
[ "$(grep -c "^anim: 'twin' blends into its new pose over 12 frames$" "$WORK/one.log")" = 2 ] ||
  fail "the twin's cross-fades: $(grep '^anim:' "$WORK/one.log")"
anim() { grep -o ' anim [0-9a-f]*' "$1" ; }
[ "$(anim "$WORK/one.log" | wc -l)" -ge 12 ] || fail "no anim digest lines"
if two_runs; then
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
  [ "$(anim "$WORK/one.log")" = "$(anim "$WORK/two.log")" ] || fail "the anim digest differs between runs"
fi

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
for frame in 000040 000100; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/character_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/character_map_$frame.png (see $WORK/frames_one)"
done
[ "$(pixels "$WORK/frames_one/frame_000020.png")" != "$(pixels "$WORK/frames_one/frame_000040.png")" ] ||
  fail "nothing moves between frames 20 and 40"
echo "Character map: OK"
