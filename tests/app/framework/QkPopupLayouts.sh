#!/bin/bash
# The popups screen's journey and how-to layouts in the real qk program on
# the default data: the game raises three messages one after another
# (--game-message), each shown in its layout and closed by the remote's A:
#   - 1256, a journey popup with a title, a two-line message and two buttons
#     ("OK" and "CANCEL"): A answers with the first button;
#   - 1401, the first how-to ("hold"): one picture, patched from the how-to
#     pictures, under its title and over its text from the system messages'
#     text table; A closes it once its one and a half seconds have run;
#   - 1403, the on-stage how-to: a triptych, its three small pictures patched
#     with "1", "2" and "3", each over its own part of the table's message.
# Chosen frames match the reference pictures (the first with the save notice
# of the title's first save, "Saving...", at the bottom right).
#
# usage: QkPopupLayouts.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=640

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
cat > "$WORK/answers.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 240: remote 0 tap A
frame 420: remote 0 tap A
frame 560: remote 0 tap A
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/answers.txt" "$WORK/answers.qkrr" > /dev/null || fail "qk_remote_script"

mkdir -p "$WORK/frames"
"$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames $FRAMES --replay "$WORK/answers.qkrr" \
  --game-message 1256@160 --game-message 1401@280 --game-message 1403@440 --screenshot-every 20 "$WORK/frames" \
  > "$WORK/run.log" 2>&1 || fail "qk exited $? (log: $WORK/run.log)"
L=$WORK/run.log

for context in 1256 1401 1403; do
  grep -q "^qk: game message $context raised at frame [0-9]*$" "$L" || fail "message $context was not raised"
done
grep -q '^system message 1256 shows as popup 1: "Test Journey 2 Buttons" "Testing a 2 Buttons Journey Popup.' "$L" ||
  fail "the journey message was not shown on the popups screen: $(grep 'shows as popup' "$L")"
grep -q '^system message 1401 shows as popup 2: "Hold moves" "When a move leaves a trail, ' "$L" ||
  fail "the first how-to was not shown with its texts as the second popup: $(grep 'shows as popup' "$L")"
grep -q '^system message 1403 shows as popup 3: "On stage" "The lead dancer [^|]*|The others [^|]*|Swap roles [^|]*"$' "$L" ||
  fail "the on-stage how-to was not shown with its three texts as the third popup: $(grep 'shows as popup' "$L")"
answers=$(grep "answered by" "$L")
[ "$answers" = "popups: popup 1 answered by 'ui_wdg_popup_button_1'" ] ||
  fail "the journey popup was answered otherwise: $answers"
! grep -q '^error:' "$L" || fail "errors in the run: $(grep '^error:' "$L" | head -5)"

# 220: the journey layout, gold title over the message and the two buttons;
# 380: the "hold" how-to, its title, its one picture (blue, H) and its text;
# 540: the on-stage triptych, its title, three orange pictures 1, 2, 3 each
# over its text; 640: every popup gone.
for frame in 000220 000380 000540 000640; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames/frame_$frame.png" "$GOLDEN/popup_layouts_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames/frame_$frame.png" "$GOLDEN/popup_layouts_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/popup_layouts_$frame.png (see $WORK/frames)"
done
echo "popup layouts: OK"
