#!/bin/bash
# The way from a chosen song to its leaderboard in the real qk program on
# the default data: the title, the song selection's "Dance" (StepOne in the
# classic mode), then on the pre-lobby the D-pad left from the main cover
# to the "Scores" button and validate. The pre-lobby shows StepOne's one
# version on its main cover; the leaderboard shows the song's title band,
# five lines "1".."5" with "---" (no score yet), the cover with the classic
# mode and its difficulty, and no arrows (one version). Two runs (where
# two_runs holds: the release build) give the same digest lines and frames;
# frames 430 (the pre-lobby) and 520 (the leaderboard) match the reference
# pictures.
#
# usage: QkLeaderboard.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=540

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps | grep -v '^frame 4[0-9][0-9]:\|^frame 5[0-9][0-9]:'
  printf '%s\n' 'frame 440: remote 0 tap LEFT' 'frame 450: remote 0 tap 2' "end $FRAMES"
} > "$WORK/scores.txt"
"$REMOTE_SCRIPT" "$WORK/scores.txt" "$WORK/scores.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/scores.qkrr" --verbose --no-help-screens --digest-every 30 --screenshot-every 10 \
    "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  [ "$(grep '^digest frame' "$WORK/one.log")" = "$(grep '^digest frame' "$WORK/two.log")" ] ||
    fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

in_order "$WORK/one.log" 'song selection: song "StepOne" chosen in the classic mode' \
  'flow: screen Main_PreLobby activated' "widget 'ui_menu_wdg_change_page@1': MOUSE_UP" \
  'flow: screen Main_Leaderboard activated' > "$WORK/missing.txt" ||
  fail "the pre-lobby did not lead to the leaderboard: no '$(cat "$WORK/missing.txt")' in its place (log: $WORK/one.log)"

for frame in 000430 000520; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/leaderboard_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/leaderboard_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/leaderboard_$frame.png (see $WORK/frames_one)"
done
echo "leaderboard: OK"
