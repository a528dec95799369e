#!/bin/bash
# The first song's party-master map, started by qk --partymaster on the
# default data (its module made through the module factory, the game's module
# list leaving it out). The map has two songs: the first song's blocks, and
# in beats 16 to 24 four alternatives from RetroStep (an older edition's
# song: the same moves mirrored, in other colours), one of them a song
# switch over to RetroStep's own map. While beats 8 to 16 are danced the
# four alternatives are previewed on their channels ("Preview0" to
# "Preview3", which the master's remote screen shows) and the choice window
# opens; the master points his remote at panel 0 on his own screen and
# presses its validate button, picking the song switch: RetroStep's
# coach takes the main channel on beat 16 and its own map goes on from beat
# 24 with its coach and music.
# Checked: the module made and current, the sequences laid out, the
# previews on their channels, the window, the pick and the coaches on the
# main channel per block equal tables; frames show the first song's coach,
# then RetroStep's at the switch and after it; the master's own screen (the
# remote's picture, drawn into a target of its own and written beside each
# frame) shows the four panels with their previews and his cursor on its
# way to panel 0 before the pick, and the panels without it after; the map plays out to the
# results; two runs (where two_runs holds: the release build) give the same
# log of these events, digest lines (the remote's screen a stream of its
# own) and frames of both screens.
#
# usage: QkPartyMaster.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# The master's remote (remote 0) is connected; it points at panel 0
# (centred at 340, 250 of the 1280 x 720 screen: the pointer's x and y run
# from -1 to 1 across it), where his cursor shows once the window opens,
# and presses validate on it.
cat > "$WORK/remote.txt" <<'SCRIPT'
rate 200 60
frame 0: remote 0 connect; remote 0 battery 4
frame 400: remote 0 pointer -0.469 -0.306 1.5
frame 444: remote 0 press 2
frame 448: remote 0 release 2
end 1300
SCRIPT
"$REMOTE_SCRIPT" "$WORK/remote.txt" "$WORK/remote.qkrr" > /dev/null || fail "qk_remote_script"

# Asked at frame 170, the map's music starts at frame 191 (a beat every 30
# frames): the choice window opens on beat 8 (frame 431), the master picks
# at frame 448, the chosen block starts on beat 16 (frame 671) and
# RetroStep's own map on beat 24 (frame 911).
run() {
  rm -rf "$WORK/save" "$WORK/$1"
  mkdir -p "$WORK/save" "$WORK/$1"
  timeout -s KILL $((500 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" \
    --headless --frames 1260 --no-help-screens --replay "$WORK/remote.qkrr" \
    --partymaster StepOne@170 \
    --screenshot-every 15 "$WORK/$1" --digest-every 120 > "$WORK/$1.log" 2>&1 ||
    fail "$1: qk exited $? (log: $WORK/$1.log)"
  grep -E '^(party master|blocks|qk: party master|modules: current)' "$WORK/$1.log" > "$WORK/$1.events"
}
run first
log=$WORK/first.log
two_runs && run second

grep -q "qk: party master on StepOne asked at frame 170$" "$log" || fail "no party master asked on StepOne (log: $log)"
grep -q "modules: current module GP_PartyMaster" "$log" || fail "the party-master module never became current (log: $log)"

# The map's story: the first sequence up to the switch block, the first
# window deciding beat 8 (no alternative there), the four previews of beats
# 16 to 24 on their channels, the window, the master's pick (it reaches the
# remote state from the module and from the page screen), the switch laying
# out the rest from RetroStep's own map, RetroStep's coach from beat 16, its
# main coach from 24, the batches going back and the results.
grep -v -E ' (request|ready|add-video) at beat' "$WORK/first.events" | grep -v '^modules: current module MainMenu' \
  > "$WORK/story.txt"
diff "$WORK/story.txt" - > "$WORK/story.diff" <<'EOF2' || fail "the map's events differ: $(cat "$WORK/story.diff")"
modules: current module GP_PartyMaster
qk: party master on StepOne asked at frame 170
blocks: first block StepOne, its beats 0 to 8, its coach on the main channel
party master: sequence from beat 0 for 16 beats, 3 blocks
party master: no choice, StepOne's main coach from beat 8
blocks: RetroStep's beats 16 to 24 previewed on Preview0 from beat 8
blocks: RetroStep's beats 0 to 8 previewed on Preview1 from beat 8
blocks: RetroStep's beats 8 to 16 previewed on Preview2 from beat 8
blocks: RetroStep's beats 24 to 32 previewed on Preview3 from beat 8
party master: choice window at beat 8, 4 previews on the panels
party master: the master picks panel 0
party master: sequence from beat 16 for 16 beats, 1 blocks, the last
party master: choice 0, RetroStep's coach from beat 16
party master: the master picks panel 0
blocks: StepOne@8 (main) end at beat 16
blocks: RetroStep [preview]@8 (preview) end at beat 16
blocks: RetroStep [preview]@8 (preview) end at beat 16
blocks: RetroStep [preview]@8 (preview) end at beat 16
blocks: RetroStep [preview]@8 (preview) end at beat 16
party master: no choice, RetroStep's main coach from beat 24
blocks: StepOne@16 (main) end at beat 24
blocks: RetroStep@16 (candidate) end at beat 24
blocks: RetroStep@16 (candidate) end at beat 24
blocks: RetroStep@16 (candidate) end at beat 24
blocks: RetroStep@16 (candidate) end at beat 24
blocks: the batch of AlternateMap1 handed back at beat 25
blocks: the batch of RetroStep_preview handed back at beat 28
blocks: RetroStep@24 (main) end at beat 32
modules: current module Recap
EOF2
# Every brick asked for its batch, was ready and added its video before its
# start beat.
for step in request ready add-video; do
  [ "$(grep -c " $step at beat" "$WORK/first.events")" -eq 11 ] ||
    fail "not 11 bricks with a $step: $(grep " $step at beat" "$WORK/first.events")"
done
awk '/^blocks: .*@.* add-video at beat/ { n = split($0, w, " "); s = $0; sub(/^[^@]*@/, "", s); sub(/ .*/, "", s);
       if (w[n] + 0 >= s + 0) { print "late: " $0; bad = 1 } } END { exit bad }' "$WORK/first.events" > "$WORK/beats.txt" ||
  fail "$(cat "$WORK/beats.txt")"

# The coaches on the main channel: the first song's (beat 5), RetroStep's
# pump on the switch block (beat 17: its colours turned), RetroStep's punch
# from its own map (beat 25).
for frame in 000345 000705 000945; do
  matches_reference "$WORK/first/frame_$frame.png" "$GOLDEN/partymaster_$frame.png" ||
    fail "frame $frame does not show its block's coach (golden partymaster_$frame.png)"
done

# The master's screen, as the remote's view draws it: what is shown on every
# screen (the player's HUD, the stage and its coaches) and its own four
# panels with their preview channels' pictures, the master's cursor on its
# way to panel 0 once the window opens (frame 435, his press to come) and
# gone after his pick (beat 13).
for frame in 000435 000585; do
  matches_reference "$WORK/first/frame_${frame}_remote0.png" "$GOLDEN/partymaster_remote_$frame.png" ||
    fail "the master's screen differs from its reference (golden partymaster_remote_$frame.png)"
done
[ -e "$WORK/first/frame_000015_remote0.png" ] || fail "no picture of the master's screen from the start"
grep '^digest frame' "$log" | grep -q ' remote0 ' || fail "the digest has no stream of the master's screen"

[ "$(grep -c '^digest frame' "$log")" -eq 10 ] || fail "not 10 digest lines (log: $log)"
if two_runs; then
  cmp -s "$WORK/first.events" "$WORK/second.events" || fail "two runs told different events"
  diff <(grep '^digest frame' "$WORK/first.log") <(grep '^digest frame' "$WORK/second.log") > /dev/null ||
    fail "two runs gave different digest lines"
  same_frames "$WORK/first" "$WORK/second"
fi
echo "party master: four previews, the master's pick switching to RetroStep's map, its coaches shown$(two_runs && echo ', two runs alike')"
