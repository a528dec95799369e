#!/bin/bash
# The effects demo map of the default data (world/demo/effects.isc), shown by
# the real qk program with its BEAT tape: a replay presses A once the strap
# has shown for a second; the map loads its stage, emitter and crowd, two
# runs (where two_runs holds: the release build) give the same frames and
# digest lines, the "particles" stream of the digest moves, the stage's beat
# bursts and the emitter's sparks are seen, and frames 200 and 280 are the
# golden pictures of the map.
#
# usage: QkEffectsMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/effects.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend 300\n' \
  > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 280 --replay "$WORK/press.qkrr" \
    --map "$MAP" --map-tape BEAT --digest-every 40 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 3 objects$" "$WORK/one.log" ||
  fail "the effects map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

particles() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " particles [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(particles 280)" ] || fail "no particles stream in the digest"
[ "$(particles 240)" != "$(particles 280)" ] || fail "the particles stream stands still while sparks fly"
# The brightest value of a channel in a region of a frame, in percent.
brightest() { # PNG CHANNEL GEOMETRY
  convert-im6.q16 "$1" -crop "$3" +repage -channel "$2" -separate -format '%[fx:int(100*maxima)]' info:
}
# The stage's ring on the left, the emitter's fountain on the right, the
# crowd's blue rows across the lower half.
[ "$(brightest "$WORK/frames_one/frame_000280.png" R 200x200+0+40)" -ge 60 ] || fail "no beat burst seen on the stage"
[ "$(brightest "$WORK/frames_one/frame_000280.png" R 200x200+440+40)" -ge 80 ] || fail "no sparks seen from the emitter"
[ "$(brightest "$WORK/frames_one/frame_000280.png" B 640x160+0+200)" -ge 60 ] || fail "no crowd seen"
for frame in 000200 000280; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/effects_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/effects_map_$frame.png (see $WORK/frames_one)"
done
echo "effects map: OK"
