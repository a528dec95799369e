#!/bin/bash
# The pointer demo map of the default data (world/demo/pointer/pointer.isc):
# the menu demo's two pages and the main help bar, with the cursors of the
# permanent cursor screen, played
# by the real qk program with a remote script that points. Once the cursors
# of the seven player slots are ready and page A is in, the first player's
# arrow follows his pointer to "Play", which lights ("MOUSE_OVER"); the
# validate button pressed and let go over it ("MOUSE_DOWN", then the
# validation, then "MOUSE_UP") leaves for page B; pointed at, the back button lights and its press and
# release return to page A. The log shows each step in order, the digest's
# "cursors" stream moves with the pointer, two runs (where two_runs holds:
# the release build) give the same frames and digest lines, and chosen
# frames equal the reference pictures pixel for pixel.
#
# usage: QkPointerMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
MAP=world/demo/pointer/pointer.isc
FRAMES=460

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
# A at 100 lets the strap go and connects player 0; page A is in some fifty
# frames later. The pointer's x and y run from -1 to 1 across the screen of
# 810 x 456 units, where the widgets' 1280 x 720 reference places are scaled
# by 19/30: the pointer waits left of the middle, then (-0.312, 0.722) is
# "Play" at (278.6, 392.7), (-0.718, -0.75) the back button of page B at
# (114, 57); at the end it rests above the widgets on the right. The arrow
# closes a quarter of the way each frame; until the remote first points
# (170) it is out of sight below the screen.
cat > "$WORK/pointer.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 170: remote 0 pointer -0.753 0 1.5
frame 190: remote 0 pointer -0.312 0.722 1.5
frame 240: remote 0 press 2
frame 250: remote 0 release 2
frame 330: remote 0 pointer -0.718 -0.75 1.5
frame 370: remote 0 press 2
frame 380: remote 0 release 2
frame 420: remote 0 pointer 0.728 -0.561 1.5
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/pointer.txt" "$WORK/pointer.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/pointer.qkrr" \
    --map "$MAP" --verbose --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 3 scenes, " "$WORK/one.log" ||
  fail "the pointer map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  [ "$(grep '^digest frame' "$WORK/one.log")" = "$(grep '^digest frame' "$WORK/two.log")" ] ||
    fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

python3 - "$WORK/one.log" <<'PY' || fail "the menu was not driven by the pointer as it should (log: $WORK/one.log)"
import sys
log = open(sys.argv[1]).read().splitlines()
steps = ["cursor handler: the cursors of 7 player slots are ready",
         "menu pages: page 'page_a' is in",
         "widget 'play': MOUSE_OVER", "widget 'play': MOUSE_DOWN",
         "menu pages: page 'page_a' leaves for 'page_b'", "widget 'play': MOUSE_UP",
         "menu pages: page 'page_b' is in",
         "widget 'ui_wdg_topleft': MOUSE_OVER", "widget 'ui_wdg_topleft': MOUSE_DOWN",
         "menu pages: page 'page_b' leaves for 'page_a' (back)", "widget 'ui_wdg_topleft': MOUSE_UP",
         "menu pages: page 'page_a' is in"]
at = 0
for step in steps:
    while at < len(log) and log[at] != step:
        at += 1
    if at == len(log):
        sys.exit("missing in its place: " + step)
    at += 1
# Only the pointer moves the focus here: no widget but the two pointed at
# lights.
lit = {l.split("'")[1] for l in log if l.startswith("widget '") and l.endswith(": MOUSE_OVER")}
if lit != {"play", "ui_wdg_topleft"}:
    sys.exit("widgets lit: %s" % sorted(lit))
PY

# The cursors stream follows the arrow: still before the pointer moves, then
# changing while it closes on "Play".
cursors() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " cursors [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(cursors 160)" ] || fail "no cursors stream in the digest"
[ "$(cursors 180)" != "$(cursors 200)" ] || fail "the arrow did not move between frames 180 and 200"

# 220: page A with "Play" lit in gold under the arrow and the help line at
# the bottom; 360: page B with its back button lit under the arrow; 460:
# page A again, nothing lit, the arrow at the upper right.
for frame in 000220 000360 000460; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/pointer_map_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/pointer_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/pointer_map_$frame.png (see $WORK/frames_one)"
done
echo "pointer map: OK"
