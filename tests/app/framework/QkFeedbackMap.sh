#!/bin/bash
# The feedback demo map of the default data (world/demo/feedback.isc), run by
# the real qk program: at frame 60 its hero plays the feedback table's "hit"
# on a game material. The mix is silent before that frame and holds the
# table's sound from it (grass: a 660 Hz tone; stone: another sound), two
# runs write the same WAV, and --verbose logs the table's counts.
#
# usage: QkFeedbackMap.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 WORK=$4
MAP=world/demo/feedback.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
run() { # NAME MATERIAL
  mkdir -p "$WORK/save_$1"
  "$QK" --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 90 --verbose --map "$MAP" \
    --map-feedback "hit,world/demo/$2.gmt,60" --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1
}
run one grass & pid_one=$!
run two grass & pid_two=$!
run stone stone & pid_stone=$!
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
wait $pid_stone || fail "qk exited on the stone run (log: $WORK/stone.log)"

grep -q '^feedbacks: 2 actor types, 5 controls, 3 sound and 0 effect descriptors, 2 buses$' "$WORK/one.log" ||
  fail "the feedback table's counts are not logged: $(grep -i 'feedback' "$WORK/one.log" | head -5)"
grep -q "^Start map '$MAP': feedback hit on world/demo/grass.gmt at frame 60: 1 actors, 1 sounds$" "$WORK/one.log" ||
  fail "the hero played no feedback sound: $(grep -i 'start map\|error' "$WORK/one.log" | head -5)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs write other mixes"
cmp -s "$WORK/one.wav" "$WORK/stone.wav" && fail "grass and stone sound the same"

stat_of() { sox "$1" -n remix 1 trim "$2" "$3" stat 2>&1 | awk -v k="$4" '$0 ~ k { print $NF }'; }
# Frame 60 is one second in: silence until just before it, the tone after.
before=$(stat_of "$WORK/one.wav" 0 0.98 'Maximum amplitude')
peak=$(stat_of "$WORK/one.wav" 1.02 0.15 'Maximum amplitude')
freq=$(stat_of "$WORK/one.wav" 1.02 0.15 'Rough   frequency')
awk -v b="$before" 'BEGIN { exit !(b == 0) }' || fail "sound before frame 60 (peak $before)"
awk -v p="$peak" 'BEGIN { exit !(p > 0.1) }' || fail "no feedback sound after frame 60 (peak $peak)"
awk -v f="$freq" 'BEGIN { exit !(f > 620 && f < 700) }' || fail "the grass hit is not the 660 Hz tone ($freq Hz)"
stone=$(stat_of "$WORK/stone.wav" 1.02 0.1 'Maximum amplitude')
awk -v p="$stone" 'BEGIN { exit !(p > 0.1) }' || fail "no stone feedback sound (peak $stone)"
echo "feedback map: OK"
