#!/bin/bash
# The menu manager's demo map (world/demo/menus.isc) loaded as a menu world
# by the real qk program and driven by a remote script: A lets the strap go;
# down held for 1.33 s repeats (at once, then after 0.5, 0.4 and 0.3 s) and
# walks the list's selection from "Play" to "Quit"; A opens the two-button
# popup above the list; right and A answer "No" and close it; B closes the
# list. The log tells each answer, the digest's "menus" stream is there, two
# runs (where two_runs holds: the release build) give the same digests,
# frames and mix, and chosen frames equal the
# reference pictures: the background effect at full strength with the back
# button, the popup above the effect, and the screen once the list is gone.
#
# usage: QkMenusMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6 KEEP=${7:-}
MAP=world/demo/menus.isc
FRAMES=420

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
cat > "$WORK/menus.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 150: remote 0 press DOWN
frame 230: remote 0 release DOWN
frame 250: remote 0 tap A
frame 290: remote 0 tap RIGHT
frame 310: remote 0 tap A
frame 350: remote 0 tap B
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/menus.txt" "$WORK/menus.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/menus.qkrr" \
    --map "$MAP" --map-as-menu --audio-out "$WORK/$1.wav" --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" \
    > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 14 objects$" "$WORK/one.log" ||
  fail "the menus map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
answers=$(grep "^menu '" "$WORK/one.log")
expected="menu 'list': 'open_menuGeneric2Buttons' validated \"Quit\"
menu 'list' opens 'menuGeneric2Buttons'
menu 'menuGeneric2Buttons': 'no' validated \"No\"
menu 'menuGeneric2Buttons' answered 'no'
menu 'list' closed by back"
[ "$answers" = "$expected" ] || fail "the log tells other answers: $answers"
grep -q '^digest frame 400 .* menus ' "$WORK/one.log" || fail "no menus stream in the digest"
if two_runs; then
  [ "$(grep '^digest frame' "$WORK/one.log")" = "$(grep '^digest frame' "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs sound different"
fi

# The common menu's sounds: silence until the first move at frame 150
# (2.5 s), its blip right after; the confirmation at frame 250 and the back
# at frame 350 sound too, each after a quiet stretch.
stat_of() { sox "$1" -n remix 1 trim "$2" "$3" stat 2>&1 | awk -v k="$4" '$0 ~ k { print $NF }'; }
peak() { stat_of "$WORK/one.wav" "$1" "$2" 'Maximum amplitude'; }
awk -v b="$(peak 0 2.48)" 'BEGIN { exit !(b == 0) }' || fail "sound before the first move ($(peak 0 2.48))"
for at in 2.5 4.17 5.84; do
  awk -v p="$(peak $at 0.1)" 'BEGIN { exit !(p > 0.05) }' || fail "no menu sound at $at s ($(peak $at 0.1))"
done

# 240: "Quit" selected, the list (the top menu) over the background effect
# at full strength, the back button at the lower left; 280: the popup over
# the effect, the list masked under it and the back button gone (the popup
# has no back); 340: the popup closed, the list on top again from its first
# item, the back button sliding in; 400: the list closed, the effect faded
# out and the back button gone.
for frame in 000240 000280 000340 000400; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/menus_map_$frame.png"
    continue
  fi
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/menus_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/menus_map_$frame.png (see $WORK/frames_one)"
done
echo "menus map: OK"
