#!/bin/bash
# The pause menu of the first song driven by the D-pad, reached from the
# title on the default data: Plus opens it, the D-pad moves the focus over
# its three buttons (down, down, up: Restart, Quit, Restart), validate
# chooses Restart, and the game
# goes to the main menu in its restart configuration. The focused button's
# label lights in gold while the song stands still, the HUD's pause symbol
# under the first button: the menu around the buttons at frames 1020
# (Restart lit), 1050 (Quit lit) and 1080 (Restart lit again) equals the
# reference pictures. The same on two runs (where two_runs holds: the
# release build).
#
# usage: QkPauseChoice.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# As the pause test: A leaves the strap, the menus lead to the song, Plus
# pauses the song at frame 900; then the D-pad and validate.
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps
  echo 'frame 900: remote 0 tap PLUS'
  echo 'frame 1000: remote 0 tap DOWN'
  echo 'frame 1030: remote 0 tap DOWN'
  echo 'frame 1060: remote 0 tap UP'
  echo 'frame 1120: remote 0 tap 2'
  echo 'end 1300'
} > "$WORK/choice.txt"
"$REMOTE_SCRIPT" "$WORK/choice.txt" "$WORK/choice.qkrr" > /dev/null || fail "qk_remote_script"
runs=(1)
two_runs && runs+=(2)
for run in "${runs[@]}"; do
  mkdir -p "$WORK/frames$run"
  "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save$run" --headless --frames 1300 --replay "$WORK/choice.qkrr" \
    --verbose --screenshot-every 30 "$WORK/frames$run" > "$WORK/run$run.log" 2>&1 ||
    fail "qk exited (log: $WORK/run$run.log)"
done
if two_runs; then
  same_frames "$WORK/frames1" "$WORK/frames2"
fi

# The steps, in this order.
python3 - "$WORK/run1.log" <<'PY' || fail "the pause menu was not driven as it should (log: $WORK/run1.log)"
import sys
log = open(sys.argv[1]).read().splitlines()
steps = ["gameplay: the song's score starts", "gameplay: the song's score pauses at beat",
         'pause: the pause menu waits for a choice',
         "page 'UI_PagePause': D-pad focus on 'pause_restart'", "page 'UI_PagePause': D-pad focus on 'pause_quit'",
         "page 'UI_PagePause': D-pad focus on 'pause_restart'",
         'pause: the song restarts from the main menu (configuration 2)', 'modules: current module MainMenu']
at = 0
for step in steps:
    while at < len(log) and step not in log[at]:
        at += 1
    if at == len(log):
        sys.exit("missing in its place: " + step)
    print("line", at, ":", log[at].strip())
    at += 1
if any('pause: back to the song' in l or 'pause: the song is quit' in l for l in log):
    sys.exit("another choice was taken")
PY

# The buttons' part of the menu: each frame equals its reference, and the
# focus comes back to Restart as it was.
MENU=160x165+240+185
for frame in 001020 001050 001080; do
  matches_reference "$WORK/frames1/frame_$frame.png" "$GOLDEN/pause_focus_$frame.png" $MENU - ||
    fail "the pause menu at frame $frame differs from $GOLDEN/pause_focus_$frame.png (see $WORK/frames1)"
done
[ "$(pixels "$WORK/frames1/frame_001020.png" $MENU)" != "$(pixels "$WORK/frames1/frame_001050.png" $MENU)" ] ||
  fail "the focus is not seen moving"

echo "ok"
