#!/bin/bash
# A system message shown by the real qk program: the first start creates the
# save files; with the banner then cut short, the second start raises the
# damaged-save message, whose two-button box the game shows on its popups
# screen, drawn over the game. The remote lets the strap go, presses left
# (the focus stays on "Create new save data") and answers with A: the files
# are made again, and a third start finds them sound and raises nothing.
#
# usage: QkSystemMessage.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=300

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
cat > "$WORK/answer.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 200: remote 0 tap LEFT
frame 240: remote 0 tap A
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/answer.txt" "$WORK/answer.qkrr" > /dev/null || fail "qk_remote_script"

start() { # NAME FRAMES [qk options...]
  local name=$1 frames=$2
  shift 2
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames "$frames" "$@" > "$WORK/$name.log" 2>&1 ||
    fail "$name: qk exited $? (log: $WORK/$name.log)"
}
banner() { find "$WORK/save" -type f -name banner.bin | head -n 1; }

start first 20
B=$(banner)
[ -n "$B" ] && [ "$(stat -c %s "$B")" = 29344 ] || fail "the first start made no sound banner"
grep -q "System message" "$WORK/first.log" && fail "the first start raised a system message"
truncate -s 1000 "$B"

mkdir -p "$WORK/frames"
start second $FRAMES --replay "$WORK/answer.qkrr" --screenshot-every 20 "$WORK/frames"
grep -q "^warning: System message 607 raised$" "$WORK/second.log" || fail "no damaged-save message was raised"
grep -q '^system message 607 shows as popup 1: "" "The save data cannot be read: it may be damaged."$' \
  "$WORK/second.log" || fail "the message was not shown on the popups screen"
answers=$(grep "answered by" "$WORK/second.log")
[ "$answers" = "popups: popup 1 answered by 'ui_menu_popup_button_1'" ] ||
  fail "the box was answered otherwise: $answers"
! grep -q '^error:' "$WORK/second.log" || fail "errors in the run: $(grep '^error:' "$WORK/second.log" | head -5)"
[ "$(stat -c %s "$(banner)")" = 29344 ] || fail "the answer did not make the save files again"

start third 20
grep -q "System message" "$WORK/third.log" && fail "the third start still finds the save damaged"

# 180 and 220: the popup over the black game, its message and both buttons
# ("Create new save data" holds the focus, unlit: the popup's buttons show no
# focus yet); 280: the popup gone once answered.
for frame in 000180 000220 000280; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames/frame_$frame.png" "$GOLDEN/system_message_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames/frame_$frame.png" "$GOLDEN/system_message_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/system_message_$frame.png (see $WORK/frames)"
done
echo "system message: OK"
