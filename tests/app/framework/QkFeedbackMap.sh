#!/bin/bash
# The feedback demo map of the default data (world/demo/feedback.isc), run by
# the real qk program: a replay lets the strap go at frame 100, and at frame
# 150 its hero plays the feedback table's "hit" on a game material. The mix
# is silent before that frame and holds the table's sound from it (grass: a
# 660 Hz tone; stone: another sound); on grass a ring of green sparks flies
# up then and is gone a second later. Two runs (where two_runs holds: the
# release build) write the same WAV, frames and digest lines, and --verbose
# logs the table's counts.
#
# usage: QkFeedbackMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5
MAP=world/demo/feedback.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"
run() { # NAME MATERIAL
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --replay "$WORK/press.qkrr" \
    --verbose --map "$MAP" --map-feedback "hit,world/demo/$2.gmt,150" --audio-out "$WORK/$1.wav" \
    --digest-every 30 --screenshot-every 10 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one grass & pid_one=$!
if two_runs; then
  run two grass & pid_two=$!
fi
run stone stone & pid_stone=$!
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
wait $pid_stone || fail "qk exited on the stone run (log: $WORK/stone.log)"

grep -q '^feedbacks: 2 actor types, 5 controls, 3 sound and 1 effect descriptors, 2 buses$' "$WORK/one.log" ||
  fail "the feedback table's counts are not logged: $(grep -i 'feedback' "$WORK/one.log" | head -5)"
grep -q "^Start map '$MAP': feedback hit on world/demo/grass.gmt at frame 150: 1 actors, 1 sounds, 1 particle effects$" "$WORK/one.log" ||
  fail "the hero played no feedback sound and sparks: $(grep -i 'start map\|error' "$WORK/one.log" | head -5)"
grep -q "^Start map '$MAP': feedback hit on world/demo/stone.gmt at frame 150: 1 actors, 1 sounds, 0 particle effects$" "$WORK/stone.log" ||
  fail "the stone hit is not a sound alone: $(grep -i 'start map\|error' "$WORK/stone.log" | head -5)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs write other mixes"
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi
# The brightest green of a frame, in percent: the sparks are the map's only
# green, seen from the hit on and gone within a second.
brightest_green() { convert-im6.q16 "$WORK/frames_$1/frame_000$2.png" -channel G -separate -format '%[fx:int(100*maxima)]' info:; }
[ "$(brightest_green one 140)" -le 5 ] || fail "green before the hit at frame 140"
[ "$(brightest_green one 160)" -ge 80 ] || fail "no sparks seen at frame 160"
[ "$(brightest_green one 220)" -le 5 ] || fail "the sparks still show at frame 220"
[ "$(brightest_green stone 160)" -le 5 ] || fail "sparks on stone, which names none"
cmp -s "$WORK/one.wav" "$WORK/stone.wav" && fail "grass and stone sound the same"

stat_of() { sox "$1" -n remix 1 trim "$2" "$3" stat 2>&1 | awk -v k="$4" '$0 ~ k { print $NF }'; }
# Frame 150 is 2.5 seconds in: silence until just before it, the tone after.
before=$(stat_of "$WORK/one.wav" 0 2.48 'Maximum amplitude')
peak=$(stat_of "$WORK/one.wav" 2.52 0.15 'Maximum amplitude')
freq=$(stat_of "$WORK/one.wav" 2.52 0.15 'Rough   frequency')
awk -v b="$before" 'BEGIN { exit !(b == 0) }' || fail "sound before frame 150 (peak $before)"
awk -v p="$peak" 'BEGIN { exit !(p > 0.1) }' || fail "no feedback sound after frame 150 (peak $peak)"
awk -v f="$freq" 'BEGIN { exit !(f > 620 && f < 700) }' || fail "the grass hit is not the 660 Hz tone ($freq Hz)"
stone=$(stat_of "$WORK/stone.wav" 2.52 0.1 'Maximum amplitude')
awk -v p="$stone" 'BEGIN { exit !(p > 0.1) }' || fail "no stone feedback sound (peak $stone)"
echo "feedback map: OK"
