#!/bin/bash
# The vine map's effects, shown by the real qk program: a replay presses A
# once the strap has shown; while the vine is grown its branch FX add-on
# plays "vine_leaves" through the FX controller, whose green sparks are born
# along the dancing main branch and flow along it. Two runs (where two_runs
# holds: the release build) give the same frames and digest lines, and
# frames 240 and 300 are the golden pictures.
# With the vine's BURST tape ("--map-tape BURST") its FX clips start a ring
# of yellow sparks at the root every second: yellow is seen in the frames of
# the bursts and never without the tape.
#
# usage: QkVineFxMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/vine.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"

run() { # NAME [options]
  local name=$1
  shift
  mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$name" --headless --frames 300 --replay "$WORK/press.qkrr" \
    --map "$MAP" --digest-every 60 --screenshot-every 20 "$WORK/frames_$name" "$@" > "$WORK/$name.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
run burst --map-tape BURST & pid_burst=$!
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
wait $pid_burst || fail "qk exited on the tape run (log: $WORK/burst.log)"

grep -q "^Start map '$MAP': loaded, 1 scenes, 3 objects$" "$WORK/one.log" ||
  fail "the vine map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^Start map '$MAP': tape BURST playing on 1 actors$" "$WORK/burst.log" || fail "the vine's tape did not start"
! grep -q '^error:' "$WORK/one.log" "$WORK/burst.log" || fail "errors in the runs: $(grep '^error:' "$WORK"/*.log | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi
particles() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " particles [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(particles 240)" ] && [ "$(particles 240)" != "$(particles 300)" ] || fail "the particles stream stands still"
for frame in 000240 000300; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/vine_fx_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/vine_fx_$frame.png (see $WORK/frames_one)"
done

# Pixels of the bursts' yellow: bright red and green, little blue.
yellow() { convert-im6.q16 "$1" -fx 'r>0.8 && g>0.5 && b<0.5' -format '%[fx:int(mean*w*h)]' info:; }
green() { convert-im6.q16 "$1" -fx 'g>0.6 && r<0.6' -format '%[fx:int(mean*w*h)]' info:; }
[ "$(green "$WORK/frames_one/frame_000240.png")" -ge 50 ] || fail "no leaves along the vine in frame 240"
seen=0
for f in "$WORK"/frames_burst/frame_0002*.png; do
  [ "$(yellow "$f")" -ge 50 ] && seen=$((seen + 1))
  [ "$(yellow "$WORK/frames_one/$(basename "$f")")" -eq 0 ] || fail "yellow without the tape in $(basename "$f")"
done
[ "$seen" -ge 1 ] || fail "no burst seen in frames 200 to 300 of the tape run"
echo "vine fx map: OK ($seen frames with a burst)"
