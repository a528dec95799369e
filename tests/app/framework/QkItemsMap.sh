#!/bin/bash
# The UI items demo map of the default data (world/demo/items.isc), shown by
# the real qk program and driven by a remote script: A lets the strap go, the
# d-pad moves the pulsing selection down to the check item, A ticks it
# ("[_] Sound" becomes "[X] Sound"), the d-pad moves on to the text field,
# A opens the virtual keyboard and the script's keyboard lines type "Alice"
# and confirm it; then the d-pad goes across to the dropdown (its entries
# given by --map-list), A opens it above the menu, the d-pad and A pick
# "Normal" and close it, and the check item is unticked again. Chosen frames
# equal the reference pictures pixel for pixel, the log tells each answer,
# two runs (where two_runs holds: the release build) give the same frames,
# answers and digest lines, and the digest's "menus" stream is there.
#
# usage: QkItemsMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/items.isc
FRAMES=420

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
cat > "$WORK/items.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 150: remote 0 tap DOWN
frame 170: remote 0 tap A
frame 190: remote 0 tap DOWN
frame 210: remote 0 tap A
frame 225: keyboard type Alice
frame 245: keyboard close
frame 270: remote 0 tap RIGHT
frame 290: remote 0 tap A
frame 310: remote 0 tap DOWN
frame 330: remote 0 tap A
frame 350: remote 0 tap LEFT
frame 370: remote 0 tap DOWN
frame 390: remote 0 tap A
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/items.txt" "$WORK/items.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/items.qkrr" \
    --map "$MAP" --map-list 'Easy;Normal;Hard' --digest-every 40 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 6 objects$" "$WORK/one.log" ||
  fail "the items map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^Start map '$MAP': list 'choice' given 3 entries$" "$WORK/one.log" || fail "the dropdown got no entries"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
# Each answer in order: the tick, the field, the list opened, its choice
# (closing it), the tick taken back. The strap's A joins the player and
# reaches no menu.
answers=$(grep "^menu '" "$WORK/one.log")
expected="menu 'menu': 'sound' validated \"[X] Sound\"
menu 'menu': 'name' validated \"Player\"
menu 'choice' on top of 2
menu 'choice': 'entry@2' validated \"Normal\"
menu 'menu' on top of 1
menu 'menu': 'sound' validated \"[_] Sound\""
[ "$answers" = "$expected" ] || fail "the log tells other answers: $answers"
grep -q '^digest frame 400 .* menus ' "$WORK/one.log" || fail "no menus stream in the digest"
if two_runs; then
  [ "$(grep '^digest frame' "$WORK/one.log")" = "$(grep '^digest frame' "$WORK/two.log")" ] || fail "two runs give other digests"
  [ "$(grep "^menu '" "$WORK/one.log")" = "$(grep "^menu '" "$WORK/two.log")" ] || fail "two runs tell other answers"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

# 140: the first item selected; 180: the check item ticked and pressed;
# 240: "Alice" typed into the open field; 300: the dropdown open over three
# entries, "Easy" lit; 320: "Normal" lit; 340: the dropdown closed on
# "Normal"; 400: the check item unticked, "Alice" and "Normal" kept.
for frame in 000140 000180 000240 000300 000320 000340 000400; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/items_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/items_map_$frame.png (see $WORK/frames_one)"
done
echo "items map: OK"
