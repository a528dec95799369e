#!/bin/bash
# The party-master mode in the real qk program on the default data: its
# module is made through the module factory (qk --partymaster StepOne@F),
# the first song's party-master flow is laid out as one sequence, the four
# previews of beats 16 to 24's alternatives are announced to the master's
# remote screen, the choice window opens on beat 8 with the four panels and
# the master picks panel PICK (qk --partymaster-pick); the chosen stretch of
# RetroStep dances beats 16 to 24 on the main channel, the first song's
# coach the rest.
# Checked: the log tells these steps in order; a frame in the chosen block
# shows RetroStep's coach (the reference picture); two runs give the same
# digest lines and frames.
#
# usage: QkPartyMaster.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
KEEP=${7:-}
FRAMES=${PM_FRAMES:-1000}
PICK_FRAME=${PM_PICK_FRAME:-460}
GOLDEN_FRAME=${PM_GOLDEN_FRAME:-735}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
  "end $FRAMES" > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  rm -rf "$WORK/save_$1" "$WORK/$1"
  mkdir -p "$WORK/save_$1" "$WORK/$1"
  timeout -s KILL 600 "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save_$1" --headless \
    --frames $FRAMES --replay "$WORK/keys.qkrr" --partymaster StepOne@170 --partymaster-pick 1@$PICK_FRAME \
    --digest-every 100 --screenshot-every 15 "$WORK/$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
for name in one two; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done
log=$WORK/one.log

steps=("qk: party master on StepOne asked at frame 170"
       "modules: current module GP_PartyMaster"
       "blocks: first block StepOne, its beats 0 to 8"
       "party master: sequence from beat 0 for 32 beats, 4 blocks, the last"
       "party master: choice window at beat 8, 4 previews on the panels"
       "qk: party master picks panel 1 at frame $PICK_FRAME"
       "party master: the master picks panel 1"
       "party master: choice 1, RetroStep's coach from beat 16"
       "party master: no choice, StepOne's main coach from beat 24"
       "modules: current module Recap")
missing=$(in_order "$log" "${steps[@]}") || fail "the log misses '$missing' in its place (log: $log)"
# Each of the four previews was announced by its brick's coach.
[ "$(grep -c '^blocks: RetroStep@8 (preview) add-video' "$log")" -eq 4 ] ||
  fail "not four previews added (log: $log)"

diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
  fail "two runs gave different digest lines"
same_frames "$WORK/one" "$WORK/two"
png=$WORK/one/frame_$(printf %06d "$GOLDEN_FRAME").png
if [ -n "$KEEP" ]; then
  cp "$png" "$GOLDEN/partymaster_$(printf %06d "$GOLDEN_FRAME").png"
else
  matches_reference "$png" "$GOLDEN/partymaster_$(printf %06d "$GOLDEN_FRAME").png" ||
    fail "frame $GOLDEN_FRAME does not show the chosen coach"
fi
echo "party master: the previews announced, the master's pick danced by its coach; two runs alike"
