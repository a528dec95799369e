#!/bin/bash
# A main-menu button pressed with the remote's pointer, on the default data as
# scripts/run packs it: remote 0 leaves the strap (A) and validates on the
# title (2), as the good replay does; on the song selection it points at
# "Dance" instead of using the D-pad. The first player's arrow closes on the
# button, which lights gold ("MOUSE_OVER"); the validate button (2) held
# over it turns its label orange ("MOUSE_DOWN"); let go, the button
# validates ("MOUSE_UP") and the pre-lobby comes. The log shows each step in
# order, two runs (where two_runs holds: the release build) give the same
# frames and digest lines, and chosen frames equal the reference pictures
# pixel for pixel.
#
# usage: QkMainMenuPointer.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
FRAMES=520
CONVERT=convert-im6.q16

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
# The song selection is in by frame 360. "Dance" sits below the song
# carousel's ring, low in the middle of the 810 x 456 cursor screen: the
# pointer (0, 0.82) is on it. Until the remote first points (370) its arrow
# is out of sight below the screen.
cat > "$WORK/pointer.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0
frame 100: remote 0 press A
frame 102: remote 0 release A
frame 300: remote 0 tap 2
frame 370: remote 0 pointer 0 0.82 1.5
frame 420: remote 0 press 2
frame 440: remote 0 release 2
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/pointer.txt" "$WORK/pointer.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/pointer.qkrr" \
    --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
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

python3 - "$WORK/one.log" <<'PY' || fail "the song selection was not driven by the pointer as it should (log: $WORK/one.log)"
import sys
log = open(sys.argv[1]).read().splitlines()
steps = ["cursor handler: the cursors of 7 player slots are ready",
         "title: the start page's READY plays", "title: PLAYER_0 validated",
         "widget 'coverflow_song': MOUSE_OVER", "widget 'coverflow_song': MOUSE_DOWN",
         "song selection: song \"StepOne\" chosen in the classic mode", "widget 'coverflow_song': MOUSE_UP",
         "flow: screen Main_PreLobby activated"]
at = 0
for step in steps:
    while at < len(log) and log[at] != step:
        at += 1
    if at == len(log):
        sys.exit("missing in its place: " + step)
    at += 1
PY

# The button's label, read in the frames: gold under the arrow (410), orange
# while held (430); its pixels counted by colour (the glyphs' soft edges fall
# in the other colour's range, a few).
count() { "$CONVERT" "$WORK/frames_one/frame_000$1.png" -crop 60x20+290+356 +repage -fx "$2" \
  -format '%[fx:round(mean*w*h)]' info:; }
gold='(r>0.8&&g>0.65&&b<0.5)?1:0'
orange='(r>0.7&&g>0.35&&g<0.6&&b<0.35)?1:0'
[ "$(count 410 "$gold")" -ge 20 ] && [ "$(count 410 "$gold")" -gt $((3 * $(count 410 "$orange"))) ] ||
  fail "\"Dance\" is not gold under the arrow at frame 410"
[ "$(count 430 "$orange")" -ge 20 ] && [ "$(count 430 "$orange")" -gt $((3 * $(count 430 "$gold"))) ] ||
  fail "\"Dance\" is not orange while held at frame 430"
# 360: the song selection without an arrow; 410: "Dance" gold under the
# arrow; 430: orange, held; 500: the pre-lobby.
for frame in 000360 000410 000430 000500; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/main_menu_pointer_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/main_menu_pointer_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/main_menu_pointer_$frame.png (see $WORK/frames_one)"
done
echo "main menu pointer: OK"
