#!/bin/bash
# The song carousel's game-mode covers in the real qk program, on the default
# data. MODE picks the
# cover:
#   onstage: Step One is given an on-stage mode too (its description
#     re-cooked with "songMode OnStage"); the remote leaves the title for the
#     song selection, the D-pad turns the ring left onto the game-mode group
#     and walks to the on-stage cover, which shows the song drawn for it and
#     the mode's name; validating it makes the on-stage module and Step One
#     current and leads to the lobby, whose start plays the song on the
#     on-stage module. Frames 580 (the game-mode group: "Step One" and "On
#     stage" on the lit left cover, the battle cover without songs) and 900
#     (the song danced on the on-stage module) match reference pictures.
#   mashup: the default data as it is (Step One offers its mash-up); the
#     ring turned onto the game-mode group lands on the mash-up cover, which
#     shows Step One and the mode's name; validated, it makes the mash-up
#     module current and leads through the lobby to the mash-up, whose blocks
#     change the coach (RetroStep's from beat 8). Frames 560 (the lit mash-up
#     cover) and 1080 (RetroStep's coach in the second block) match
#     reference pictures.
#   partymaster: Step One is given the party-master mode too; the ring
#     then ends its shop covers' group with the party master's cover. The
#     D-pad turns the ring onto the game-mode group, walks left to its
#     on-stage cover and turns the ring once more, onto the shop group with
#     the party-master cover focused and lit once the pointer's dwell is
#     over; it shows Step One and the mode's name. One press validates it:
#     it makes the party master's module (the game makes it on the first
#     pick) and leads through the lobby to the party master's dance. Frames
#     620 (the lit party-master cover after the two shop covers, the
#     on-stage cover on its right) and 1120 (the first choice window: Step
#     One's coach on the television, and on the remote's own screen the
#     four panels with their previews) match reference pictures.
# Either way the log tells the steps in their order and two runs (where
# two_runs holds: the release build) give the same digests and frames.
#
set -u
MODE=$1 QK=$2 BUNDLEPACK=$3 REMOTE_SCRIPT=$4 DATACOOK=$5 DEFAULT_DATA=$6 STEPONE_DESC=$7
GOLDEN=$8
WORK=$9
KEEP=${10:-}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"
# A leaves the strap, 2 leaves the title; the song selection takes the
# D-pad from about frame 360: LEFT onto the left home cover, LEFT turns the
# ring to the game-mode group (focus on its right cover, the mash-up's);
# for the on-stage cover LEFT twice more; for the party-master cover three
# times more, the third turning the ring onto the shop covers' group (focus
# on its right cover, the party master's). The first 2 finds the cover only
# focused (it takes the highlight then), the second validates it; the
# party-master cover has its highlight by its first 2, which validates it.
# The lobby's start is DOWN then 2.

# Step One's descriptor cooked again with one more mode.
stepone_offers() { # MODE
  { cat "$STEPONE_DESC"; echo "songMode $1"; } > "$WORK/StepOne_desc.tpl.txt"
  "$DATACOOK" template --lip "$WORK/StepOne_desc.tpl.txt" \
    "$WORK/dd/cache/qan_cooked/wii/world/qk5/StepOne/StepOne_desc.tpl.ckd" > /dev/null || fail "datacook StepOne desc"
}
case $MODE in
onstage)
  stepone_offers OnStage
  FRAMES=960 GOLDEN_FRAMES="580 900" PREFIX=modecover
  KEYS="430 LEFT 460 LEFT 520 LEFT 540 LEFT 600 2 630 2 730 DOWN 740 2"
  steps=("flow: screen Main_Coverflow activated"
         "game-mode cover: mode 5 shows \"StepOne\""
         "game-mode cover: module 15 with \"StepOne\""
         "flow: screen Main_Lobby activated"
         "modules: current module GP_OSC"
         "flow: screen OSC_Gameplay activated") ;;
partymaster)
  stepone_offers PartyMaster
  FRAMES=1200 GOLDEN_FRAMES="620 1120" PREFIX=partymastercover REMOTE_FRAMES=1120
  KEYS="430 LEFT 460 LEFT 520 LEFT 540 LEFT 560 LEFT 640 2 770 DOWN 780 2"
  steps=("flow: screen Main_Coverflow activated"
         "game-mode cover: mode 2 shows \"StepOne\""
         "modules: GP_PartyMaster made"
         "game-mode cover: module 12 with \"StepOne\""
         "flow: screen Main_Lobby activated"
         "modules: current module GP_PartyMaster"
         "party master: sequence from beat 0 for 16 beats, 3 blocks") ;;
mashup)
  FRAMES=1100 GOLDEN_FRAMES="560 1080" PREFIX=mashupcover
  KEYS="430 LEFT 460 LEFT 540 2 570 2 670 DOWN 680 2"
  steps=("flow: screen Main_Coverflow activated"
         "game-mode cover: mode 1 shows \"StepOne\""
         "game-mode cover: module 13 with \"StepOne\""
         "flow: screen Main_Lobby activated"
         "blocks: first block StepOne, its beats 0 to 8"
         "modules: current module GP_MashUp"
         "flow: screen Mashup_Gameplay activated"
         "blocks: RetroStep's coach on the main channel from beat 8 for 4 beats") ;;
*) fail "unknown mode '$MODE'" ;;
esac
disc_as_run "$WORK/dd" "$WORK/disc"
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' $KEYS
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless \
    --frames $FRAMES --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 \
    "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
names=(one)
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
if grep -q 'chosen in the classic mode' "$WORK/one.log"; then
  fail "the song selection put the classic mode back over the cover's choice (log: $WORK/one.log)"
fi

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

for f in $GOLDEN_FRAMES; do
  png=$WORK/frames_one/frame_$(printf %06d "$f").png
  golden=$GOLDEN/${PREFIX}_$(printf %06d "$f").png
  if [ -n "$KEEP" ]; then
    cp "$png" "$golden"
  else
    matches_reference "$png" "$golden" || fail "frame $f differs from $golden"
  fi
done
# The party master's own screen, drawn for his remote beside each frame.
for f in ${REMOTE_FRAMES:-}; do
  png=$WORK/frames_one/frame_$(printf %06d "$f")_remote0.png
  golden=$GOLDEN/${PREFIX}_remote_$(printf %06d "$f").png
  [ -e "$png" ] || fail "no picture of the remote's screen at frame $f"
  if [ -n "$KEEP" ]; then
    cp "$png" "$golden"
  else
    matches_reference "$png" "$golden" || fail "the remote's screen at frame $f differs from $golden"
  fi
done
echo "mode cover ($MODE): the cover drew Step One and led through the lobby to its module$(two_runs && echo '; two runs alike')"
