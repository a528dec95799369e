#!/bin/bash
# The particle demo map of the default data (world/demo/particles.isc), shown
# by the real qk program: a replay presses A once the strap has shown for a
# second; the map loads its one emitter, two runs (where two_runs holds: the
# release build) give the same frames and the same digest lines, the
# "particles" stream of the digest moves, and the sparks are seen: the last
# frame holds bright red and yellow pixels, and frames 180 and 240 are the
# golden pictures of the fountain.
#
# usage: QkParticlesMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/particles.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend 300\n' \
  > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --replay "$WORK/press.qkrr" \
    --map "$MAP" --digest-every 60 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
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
  fail "the particle map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

particles() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " particles [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(particles 240)" ] || fail "no particles stream in the digest"
[ "$(particles 180)" != "$(particles 240)" ] || fail "the particles stream stands still while sparks fly"
# The brightest red of the last frame, in percent.
brightest_red() { convert-im6.q16 "$1" -channel R -separate -format '%[fx:int(100*maxima)]' info:; }
[ "$(brightest_red "$WORK/frames_one/frame_000240.png")" -ge 80 ] || fail "no sparks seen in frame 240"
for frame in 000180 000240; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/particles_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/particles_map_$frame.png (see $WORK/frames_one)"
done
echo "particles map: OK"
