#!/bin/bash
# The scrolling list demo map of the default data (world/demo/list.isc),
# shown by the real qk program and driven by a remote script: A lets the
# strap go, the d-pad is held down, so the selection walks down the ten
# entries (given by --map-list) and the window glides along one entry at a
# time, while the text beside the list scrolls with its scrollbar; then a
# second remote connects and joins, and the controllers menu draws two
# remotes instead of one. Chosen frames equal the reference pictures pixel
# for pixel; the digest lines' "menus" stream holds the list's window, and
# two runs (where two_runs holds: the release build) give the same frames
# and digest lines.
#
# usage: QkListMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/list.isc
FRAMES=420

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
cat > "$WORK/list.txt" <<SCRIPT
rate 200 60
frame 0: remote 0 connect; remote 0 battery 3
frame 100: remote 0 tap A
frame 150: remote 0 press DOWN
frame 280: remote 0 release DOWN
frame 300: remote 1 connect; remote 1 battery 3
frame 320: remote 1 tap A
end $FRAMES
SCRIPT
"$REMOTE_SCRIPT" "$WORK/list.txt" "$WORK/list.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/list.qkrr" \
    --map "$MAP" --map-list 'One;Two;Three;Four;Five;Six;Seven;Eight;Nine;Ten' --digest-every 20 \
    --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 5 objects$" "$WORK/one.log" ||
  fail "the list map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^Start map '$MAP': list 'list' given 10 entries$" "$WORK/one.log" || fail "the list got no entries"
grep -q '^players: player 1 connected on remote 1$' "$WORK/one.log" || fail "the second remote did not join"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
# The window moves while down is held, and stands still before and after.
menus() { grep "^digest frame $1 " "$WORK/one.log" | sed 's/.* menus \([0-9a-f]*\).*/\1/'; }
[ "$(menus 140)" != "$(menus 200)" ] && [ "$(menus 200)" != "$(menus 260)" ] ||
  fail "the list's window did not move while down was held"
if two_runs; then
  [ "$(grep '^digest frame' "$WORK/one.log")" = "$(grep '^digest frame' "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

# 140: "One" to "Four", the text at its top, one remote below; 200: the
# selection walked down to "Three", the text scrolled by a line; 280: the
# window glided to "Seven" to "Ten", "Ten" lit; 400: two remotes side by
# side.
for frame in 000140 000200 000280 000400; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/list_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/list_map_$frame.png (see $WORK/frames_one)"
done
echo "list map: OK"
