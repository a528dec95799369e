#!/bin/bash
# The earlier editions' gift popup on the title of the real qk program on the
# default data, the console holding saves of the first and third earlier
# editions: the popup shows its title and its text from the system messages'
# text table with the editions found ("2 - 4") put in, and the remote's A
# closes it once its one and a half seconds have run. The title saves the
# gift: the save notice ("Saving...", bottom right) shows over the popup and
# goes once the save is over. Frame 240 (the popup and the notice) and frame
# 360 (closed, the notice gone) match the reference pictures.
#
# usage: QkTitleGiftPopup.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=400

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
# Saves of the codes QK1E and QK3E: two of the editions' game codes.
mkdir -p "$WORK/save/nand/title/00010000/514b3145" "$WORK/save/nand/title/00010000/514b3345" "$WORK/frames"
# A at 100 leaves the strap; A at 300 answers the popup.
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 4\nframe 100: remote 0 tap A\nframe 300: remote 0 tap A\nend %s\n' \
  $FRAMES > "$WORK/answer.txt"
"$REMOTE_SCRIPT" "$WORK/answer.txt" "$WORK/answer.qkrr" > /dev/null || fail "qk_remote_script"
"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames $FRAMES --replay "$WORK/answer.qkrr" \
  --verbose --screenshot-every 20 "$WORK/frames" > "$WORK/run.log" 2>&1 || fail "qk exited $? (log: $WORK/run.log)"
L=$WORK/run.log

shown='system message 1200 shows as popup 1: "A gift for you!" "Save data of earlier editions was found on this console: 2 - 4. Four new avatars are unlocked!"'
grep -qxF "$shown" "$L" || fail "the gift popup did not show its texts: $(grep 'shows as popup' "$L")"
grep -qxF "popups: popup 1 closed" "$L" || fail "the remote's A did not close the gift popup"
! grep -q '^error:' "$L" || fail "errors in the run: $(grep '^error:' "$L" | head -5)"
in_order "$L" "save notice: shown" "save notice: hidden" || fail "the save notice did not show, then go"
# White pixels of "Saving..." where the notice stands.
notice() { convert-im6.q16 "$WORK/frames/frame_$1.png" -crop 100x30+480+362 +repage -fx '(r>0.8&&g>0.8&&b>0.8)?1:0' \
  -format '%[fx:round(mean*w*h)]' info:-; }
[ "$(notice 000240)" -ge 20 ] || fail "frame 240 shows no save notice"
[ "$(notice 000360)" -eq 0 ] || fail "frame 360 still shows the save notice"

for frame in 000240 000360; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames/frame_$frame.png" "$GOLDEN/title_gift_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames/frame_$frame.png" "$GOLDEN/title_gift_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/title_gift_$frame.png (see $WORK/frames)"
done
echo "title gift popup: OK"
