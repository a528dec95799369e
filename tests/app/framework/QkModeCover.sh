#!/bin/bash
# The song carousel's game-mode covers in the real qk program, on the default
# data with the carousel's covers in the game configuration and Step One
# given an on-stage mode (its description re-cooked with "songMode
# OnStage"): the remote leaves the title for the song selection, the D-pad
# turns the ring left onto the game-mode group and walks to the on-stage
# cover, which shows the song drawn for it and the mode's name; validating
# it makes the on-stage module and Step One current and leads to the lobby,
# whose start plays the song on the on-stage module.
#   - the log goes: the cover draws Step One for the on-stage mode, the song
#     selection, the D-pad focus on the mode covers, the on-stage module
#     with Step One chosen, the lobby, the on-stage module current, its
#     gameplay screen;
#   - frames 580 (the game-mode group: "Step One" and "On stage" on the lit
#     left cover, "Modes" on the two covers without songs) and 900 (the song
#     danced on the on-stage module) match the reference pictures;
#   - two runs give the same digests and frames.
#
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GAMECONFIG=$6 COVERS=$7 STEPONE_DESC=$8 GOLDEN=$9
WORK=${10}
KEEP=${11:-}
FRAMES=960

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

covers_data "$DEFAULT_DATA" "$GAMECONFIG" "$COVERS" "$WORK"
{ cat "$STEPONE_DESC"; echo 'songMode OnStage'; } > "$WORK/StepOne_desc.tpl.txt"
"$DATACOOK" template --lip "$WORK/StepOne_desc.tpl.txt" \
  "$WORK/dd/cache/qan_cooked/wii/world/qk5/StepOne/StepOne_desc.tpl.ckd" > /dev/null || fail "datacook StepOne desc"
disc_as_run "$WORK/dd" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the song selection takes the
# D-pad from about frame 360: LEFT onto the left home cover, LEFT turns the
# ring to the game-mode group (focus on its right cover), LEFT twice onto
# the on-stage cover; the first 2 finds it only focused (it takes the
# highlight then), the second validates it; the lobby's start is DOWN then 2.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' 430 LEFT 460 LEFT 520 LEFT 540 LEFT 600 2 630 2 730 DOWN 740 2
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless \
    --frames $FRAMES --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 \
    "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
for name in one two; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

steps=("game-mode cover: mode 5 shows \"StepOne\""
       "flow: screen Main_Coverflow activated"
       "game-mode cover: module 15 with \"StepOne\""
       "flow: screen Main_Lobby activated"
       "modules: current module GP_OSC"
       "flow: screen OSC_Gameplay activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
if grep -q 'chosen in the classic mode' "$WORK/one.log"; then
  fail "the song selection put the classic mode back over the cover's choice (log: $WORK/one.log)"
fi

digests() { grep '^digest' "$1"; }
[ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
same_frames "$WORK/frames_one" "$WORK/frames_two"

for f in 580 900; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/modecover_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/modecover_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/modecover_$(printf %06d $f).png"
  fi
done
echo "mode cover: the on-stage cover drew Step One, led through the lobby to the on-stage module; two runs alike"
