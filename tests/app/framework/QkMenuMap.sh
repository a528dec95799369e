#!/bin/bash
# The menu demo map of the default data (world/demo/menu/menu.isc): two menu
# pages shown one at a time by the real qk program, driven by a remote
# script. On page A the D-pad gives the focus to "Sound" and validate checks
# it; up to the radio pair, "Easy" is chosen and "Hard" unchecked; validated
# again, "Easy" stays checked (the group never leaves both off); down twice
# to "Play", which leaves for page B; there the D-pad focuses the back
# button, which returns to page A with its boxes as they were. The log shows
# each step in order; chosen frames equal the reference pictures pixel for
# pixel (260: "Easy" focused in gold and lit, "Hard" faint, "Sound" lit;
# 420: page B with its back button focused; 500: page A again, values kept,
# no focus), and two runs (where two_runs holds: the release build) give
# the same frames.
#
# usage: QkMenuMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/menu/menu.isc
FRAMES=500

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
# A at 100 lets the strap go and connects player 0, whose page is in some
# fifty frames later; the D-pad and validate (2) follow.
cat > "$WORK/menu.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 170: remote 0 tap DOWN
frame 190: remote 0 tap 2
frame 210: remote 0 tap UP
frame 230: remote 0 tap 2
frame 270: remote 0 tap 2
frame 295: remote 0 tap DOWN
frame 320: remote 0 tap DOWN
frame 345: remote 0 tap 2
frame 400: remote 0 tap UP
frame 425: remote 0 tap 2
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/menu.txt" "$WORK/menu.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/menu.qkrr" \
    --map "$MAP" --verbose --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 3 scenes, 11 objects$" "$WORK/one.log" ||
  fail "the menu map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

python3 - "$WORK/one.log" <<'PY' || fail "the menu was not driven as it should (log: $WORK/one.log)"
import sys
log = open(sys.argv[1]).read().splitlines()
steps = ["menu pages: 2 pages, 'page_a' first", "menu pages: page 'page_a' is in",
         "page 'page_a': D-pad focus on 'sound'", "checkbox 'sound': checked by player 0",
         "page 'page_a': D-pad focus on 'easy'", "checkbox 'easy': checked by player 0",
         "radio 'level': 'easy' chosen, unchecked hard", "checkbox 'easy': unchecked by player 0",
         "radio 'level': 'easy' stays checked", "page 'page_a': D-pad focus on 'sound'",
         "page 'page_a': D-pad focus on 'play'", "menu pages: page 'page_a' leaves for 'page_b'",
         "menu pages: page 'page_b' enters", "menu pages: page 'page_b' is in",
         "page 'page_b': D-pad focus on 'ui_wdg_topleft'", "menu pages: page 'page_b' leaves for 'page_a' (back)",
         "menu pages: page 'page_a' enters backward", "menu pages: page 'page_a' is in"]
at = 0
for step in steps:
    while at < len(log) and log[at] != step:
        at += 1
    if at == len(log):
        sys.exit("missing in its place: " + step)
    at += 1
PY

for frame in 000260 000420 000500; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/menu_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/menu_map_$frame.png (see $WORK/frames_one)"
done
echo "menu map: OK"
