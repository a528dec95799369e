#!/bin/bash
# The how-to popup the pre-lobby asks for on the way to a first song, in the
# real qk program on the default data: from the title the menus lead to the
# classic mode; leaving the pre-lobby for the lobby the game shows the first
# how-to ("Hold moves") on the popups screen over the lobby, the lobby takes
# no input while it waits, the remote's A closes it (after its one and a
# half seconds) and the lobby then starts the dance. With the help screens
# switched off (--no-help-screens, as a player would in the extras) the same
# menus reach the song with no popup and the lobby's first press starts it.
# The run with the how-to goes twice (where two_runs holds: the release
# build), with the same digest lines and frames. The remote's motor starts when the lobby seats the player and
# again when the launch re-activates the player's slot, and at no other
# time up to the dance. Frames 430 (the pre-lobby's covers), 540 (the popup
# over the lobby), 600 (the lobby alone: the song's coach with his picture,
# the player seated) and 710 (the dance as it starts) match the reference
# pictures; the lobby shows the one player's avatar in the first of its
# four places, and nothing in the others.
#
# usage: QkHowtoFlow.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=720

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
# The menus as the first song's replays walk them, up to the pre-lobby's
# mode (450). With the popup: A at 560 closes it, then the lobby's button
# (600, 610). Without: the lobby's button at once (538, 548).
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps | grep -v '^frame 5[0-9][0-9]:'
  printf '%s\n' 'frame 560: remote 0 tap A' 'frame 600: remote 0 tap DOWN' 'frame 610: remote 0 tap 2' "end $FRAMES"
} > "$WORK/howto.txt"
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps
  echo "end $FRAMES"
} > "$WORK/off.txt"
for name in howto off; do
  "$REMOTE_SCRIPT" "$WORK/$name.txt" "$WORK/$name.qkrr" > /dev/null || fail "qk_remote_script $name"
done
cp "$WORK/howto.qkrr" "$WORK/again.qkrr"
run() { # NAME [qk options...]
  local name=$1
  shift
  mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$name" --headless --frames $FRAMES \
    --replay "$WORK/$name.qkrr" --verbose --digest-every 30 --screenshot-every 10 "$WORK/frames_$name" "$@" \
    > "$WORK/$name.log" 2>&1
}
run howto & pid_howto=$!
two_runs && { run again & pid_again=$!; }
run off --no-help-screens & pid_off=$!
wait $pid_howto || fail "qk exited on the run with the how-to (log: $WORK/howto.log)"
wait $pid_off || fail "qk exited on the run without help screens (log: $WORK/off.log)"
if two_runs; then
  wait $pid_again || fail "qk exited on the second run with the how-to (log: $WORK/again.log)"
  [ "$(grep '^digest' "$WORK/howto.log")" = "$(grep '^digest' "$WORK/again.log")" ] ||
    fail "two runs with the how-to give other digests"
  same_frames "$WORK/frames_howto" "$WORK/frames_again" || fail "two runs with the how-to give other frames"
fi

in_order "$WORK/howto.log" 'song selection: song "StepOne" chosen in the classic mode' \
  'game manager: how-to popup 1401 due' \
  'system message 1401 shows as popup 1: "Hold moves" "When a move leaves a trail, ' \
  'flow: screen Main_Lobby activated' 'popups: popup 1 closed' 'lobby: the dance starts' \
  'modules: current module GP_Classic' "gameplay: the song's score starts" > "$WORK/missing.txt" ||
  fail "the how-to did not come between the pre-lobby and the dance: no '$(cat "$WORK/missing.txt")' in its place (log: $WORK/howto.log)"
[ "$(grep -c 'how-to popup' "$WORK/howto.log")" = 1 ] || fail "more than one how-to: $(grep 'how-to popup' "$WORK/howto.log")"
in_order "$WORK/off.log" 'qk: help screens off' 'song selection: song "StepOne" chosen in the classic mode' \
  'lobby: the dance starts' "gameplay: the song's score starts" > "$WORK/missing.txt" ||
  fail "without help screens the menus did not lead to the song (log: $WORK/off.log)"
! grep -q 'how-to popup\|shows as popup' "$WORK/off.log" ||
  fail "a popup showed with the help screens off: $(grep 'how-to popup\|shows as popup' "$WORK/off.log")"
for log in howto off; do
  ! grep -q '^error:' "$WORK/$log.log" || fail "errors in the $log run: $(grep '^error:' "$WORK/$log.log" | head -5)"
done

# The motor: once at the seating, once at the launch.
in_order "$WORK/howto.log" 'popups: popup 1 closed' 'lobby: player 0 seated in slot 0' \
  'qk: remote 0 motor started at frame' 'lobby: the launch starts' 'qk: remote 0 motor started at frame' \
  'lobby: the launch is over' > "$WORK/missing.txt" ||
  fail "the remote's motor did not start at the seating and at the launch: no '$(cat "$WORK/missing.txt")' in its place (log: $WORK/howto.log)"
[ "$(grep -c 'motor started' "$WORK/howto.log")" = 2 ] ||
  fail "the motor started other than twice: $(grep 'motor started' "$WORK/howto.log")"

# Coloured pixels (the avatar's dress) in the lobby's first avatar place,
# none in the three others (no player there).
coloured() { convert-im6.q16 "$WORK/frames_howto/frame_000600.png" -crop "$1" +repage \
  -fx '(max(r,max(g,b))-min(r,min(g,b))>0.3)?1:0' -format '%[fx:round(mean*w*h)]' info:-; }
[ "$(coloured 120x110+80+340)" -ge 300 ] || fail "frame 600: no avatar in the lobby's first place"
[ "$(coloured 430x110+210+340)" -eq 0 ] || fail "frame 600: an avatar in a place no player has"

# 430: the pre-lobby's covers; 540: the how-to's panel, gold title, the
# blue H card and its text over the lobby (faint through the panel), the
# player's avatar under it; 600: the lobby alone with the coach's picture
# and the avatar; 710: the dance as it starts.
for frame in 000430 000540 000600 000710; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_howto/frame_$frame.png" "$GOLDEN/howto_flow_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames_howto/frame_$frame.png" "$GOLDEN/howto_flow_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/howto_flow_$frame.png (see $WORK/frames_howto)"
done
echo "how-to flow: OK"
