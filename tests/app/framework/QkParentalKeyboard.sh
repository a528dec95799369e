#!/bin/bash
# The parental code asked on the on-screen keyboard from the song selection
# of the real qk program on the default data (--keyboard online@400, what
# the song selection's online entry does on a console restricting online
# play; the console's code is 1243). The remote's D-pad and validate type
# 1234: four stars show and continue lights up; continue refuses the code
# (log, explanation 9111, boxes emptied); then 1243 is typed and accepted.
# The code itself never reaches the log. (The online floor the right code
# leads to has no module yet, so the keyboard stays on show after it.) Frames 620 (four stars), 700 (wrong code) and 960 (the right
# code typed) equal the reference pictures pixel for pixel.
#
# usage: QkParentalKeyboard.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=1100

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
mkdir -p "$WORK/frames"
printf 'parental_control = 1\nparental_pin = 1243\nparental_restrict_online = 1\n' > "$WORK/save/sysconf.txt"
# A leaves the strap, validate (2) leaves the title for the song selection;
# on the keyboard the D-pad moves between keys, 2 types the focused one.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  # 1234: down to A, up to 1, then along the digits; down four times to continue.
  printf 'frame %s: remote 0 tap %s\n' 480 DOWN 490 UP 500 2 510 RIGHT 520 2 530 RIGHT 540 2 550 RIGHT 560 2 \
    580 DOWN 590 DOWN 600 DOWN 610 DOWN 630 2
  # 1243: up to 9, left to 1, then 1, 2, 4, 3; down to continue.
  printf 'frame %s: remote 0 tap %s\n' 720 UP 730 UP 740 UP 750 UP 760 LEFT 770 LEFT 780 LEFT 790 LEFT 800 LEFT \
    810 LEFT 820 LEFT 830 LEFT 840 2 850 RIGHT 860 2 870 RIGHT 880 RIGHT 890 2 900 LEFT 910 2 \
    920 DOWN 930 DOWN 940 DOWN 950 DOWN 970 2
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"
"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames $FRAMES --replay "$WORK/keys.qkrr" \
  --keyboard online@400 --screenshot-every 20 "$WORK/frames" > "$WORK/run.log" 2>&1 ||
  fail "qk exited $? (log: $WORK/run.log)"
L=$WORK/run.log

grep -qxF "qk: parental code asked at frame 400" "$L" || fail "the parental code was not asked"
[ "$(grep -c '^keyboard: parental code refused' "$L")" = 1 ] || fail "not exactly one refusal: $(grep '^keyboard:' "$L")"
grep -qxF "keyboard: parental code refused (1 in a row)" "$L" || fail "the wrong code was not refused"
grep -qxF "keyboard: parental code accepted" "$L" || fail "the right code was not accepted"
refused=$(grep -n '^keyboard: parental code refused' "$L" | cut -d: -f1)
accepted=$(grep -n '^keyboard: parental code accepted' "$L" | cut -d: -f1)
[ "$refused" -lt "$accepted" ] || fail "the right code was accepted before the wrong one was refused"
! grep -q "1234\|1243" "$L" || fail "a typed code reached the log: $(grep '1234\|1243' "$L" | head -3)"
! grep -q '^error:' "$L" || fail "errors in the run: $(grep '^error:' "$L" | head -5)"

for frame in 000620 000700 000960; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames/frame_$frame.png" "$GOLDEN/parental_keyboard_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames/frame_$frame.png" "$GOLDEN/parental_keyboard_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/parental_keyboard_$frame.png (see $WORK/frames)"
done
echo "parental keyboard: OK"
