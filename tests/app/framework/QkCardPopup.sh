#!/bin/bash
# The song selection's invitation to make a dancer card, in the real qk
# program on the default data: a player whose journey has reached five
# results pages (--recaps) and who has no dancer card comes from the title
# to the song selection, which greets him with message 1202 over the
# carousel; its left button ("not now", D-pad left and 2) closes it, the
# invitation is not asked again in the run, and the song selection shows
# again.
# Two runs (where two_runs holds: the release build) give the same digest
# lines and frames; the frame with the popup and the frame after it match
# the reference pictures. A start with four results pages meets no popup.
#
# usage: QkCardPopup.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=540
POPUP_FRAME=450
CLOSED_FRAME=530

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
# The strap and the title as the first song's route leaves them, then the
# popup's left button.
{
  echo 'rate 200 60'
  echo 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0'
  menu_to_song_taps | head -3
  printf '%s\n' "frame 470: remote 0 tap LEFT" "frame 480: remote 0 tap 2" "end $FRAMES"
} > "$WORK/card.txt"
"$REMOTE_SCRIPT" "$WORK/card.txt" "$WORK/card.qkrr" > /dev/null || fail "qk_remote_script"
cp "$WORK/card.qkrr" "$WORK/two.qkrr"
cp "$WORK/card.qkrr" "$WORK/four.qkrr"

run() { # NAME
  local recaps=5
  [ "$1" = four ] && recaps=4
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/$1.qkrr" --verbose --recaps "$recaps@200" --digest-every 30 --screenshot-every 10 \
    "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
names=(card four)
two_runs && names+=(two)
runs_in_parallel "${names[@]}"

if two_runs; then
  [ "$(grep '^digest' "$WORK/card.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_card" "$WORK/frames_two"
fi
in_order "$WORK/card.log" 'qk: 5 results pages reached at frame 200' 'system message 1202 shows as popup' \
  "popups: popup 1 answered by 'ui_wdg_popup_button_1'" 'save notice: shown' > "$WORK/missing.txt" ||
  fail "no dancer-card invitation closed by its left button: no '$(cat "$WORK/missing.txt")' in its place (log: $WORK/card.log)"
[ "$(grep -c 'system message 1202 shows' "$WORK/card.log")" = 1 ] || fail "the invitation came more than once"
! grep -q 'system message 1202 shows\|shows as popup' "$WORK/four.log" ||
  fail "a popup with four results pages: $(grep 'shows as popup' "$WORK/four.log")"
for log in card four; do
  ! grep -q '^error:' "$WORK/$log.log" || fail "errors in the $log run: $(grep '^error:' "$WORK/$log.log" | head -5)"
done

for frame in $POPUP_FRAME $CLOSED_FRAME; do
  name=$(printf '%06d' "$frame")
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_card/frame_$name.png" "$GOLDEN/card_popup_$name.png"
    continue
  fi
  matches_reference "$WORK/frames_card/frame_$name.png" "$GOLDEN/card_popup_$name.png" ||
    fail "frame $frame differs from $GOLDEN/card_popup_$name.png (see $WORK/frames_card)"
done
echo "card popup: OK"
