#!/bin/bash
# The controller demo map of the default data (world/demo/controller.isc),
# shown by the real qk program: a 2D picture (the demo character's bone
# animation) spawns a label for each of its three actions and places each
# on its bone, in front of the picture: the right hand's white one ("Back")
# starts where the drawn arm ends, on its height; the root's cyan one hangs
# centred under the body (its action names no text, so it says "Action
# LocID Missing"); the head's gold one ("Play") stands centred high above,
# where the head bone is (the demo draws no head). Frame 40 matches its
# reference picture, the labels are found where those bones are drawn, and
# two runs (where two_runs holds: the release build) give the same frames.
#
# usage: QkControllerMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP_DIR]
# With KEEP_DIR frame 40 is copied there (to look at, then to take as the
# new reference by hand).
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5 KEEP=${6:-}
CONVERT=convert-im6.q16
MAP=world/demo/controller.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

map_twice "$MAP" 60 20
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

frame="$WORK/frames_one/frame_000040.png"
[ -n "$KEEP" ] && mkdir -p "$KEEP" && cp "$frame" "$KEEP/controller_map_000040.png"
matches_reference "$frame" "$GOLDEN/controller_map_000040.png" ||
  fail "frame 40 differs from $GOLDEN/controller_map_000040.png (see $WORK/frames_one)"
# Where each colour lies in the frame: "W H X Y" of its bounding box, within
# the crop given (the whole frame by default).
box() {
  "$CONVERT" "$frame" -crop "${2:-640x456+0+0}" +repage -fx "$1" -threshold 50% -format '%@' info:- |
    sed 's/[x+]/ /g'
}
read -r bw bh bx by <<< "$(box '(b>0.6&&r<0.3&&g<0.5)?1:0')"
# The arm is the skin below the body's top edge (the gold label above it is
# gold-like too); its left end is the hand bone.
read -r aw ah ax ay <<< "$(box '(r>0.8&&g>0.55&&g<0.9&&b>0.4&&b<0.8&&r-b>0.15)?1:0' "640x$((456 - by))+0+$by")"
ay=$((ay + by))
# "Play" and "Back" are short words in a small size: their strokes are
# mostly blended edges, so they are found by hue rather than full colour.
read -r gw gh gx gy <<< "$(box '(r>0.5&&g>0.35&&b<0.45&&r-b>0.2)?1:0' "640x$by+0+0")"
read -r ww wh wx wy <<< "$(box '(r>0.6&&g>0.6&&b>0.6&&abs(r-b)<0.1)?1:0')"
read -r cw ch cx cy <<< "$(box '(r<0.5&&g>0.7&&b>0.8)?1:0')"
near() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }
body_mid=$((bx + bw / 2))
[ "${gw:-0}" -ge 10 ] && [ "${ww:-0}" -ge 20 ] && [ "${cw:-0}" -ge 60 ] ||
  fail "frame 40 misses a label: boxes gold '$gw $gh $gx $gy', white '$ww $wh $wx $wy', cyan '$cw $ch $cx $cy'"
# The hand's label starts where the drawn arm ends, on its height.
near "$wx" "$ax" 4 && near $((wy + wh / 2)) $((ay + ah / 2)) 4 ||
  fail "the hand's label (at $wx,$wy) is not on the drawn hand (the arm ends at $ax,$ay)"
# The root's label hangs centred under the body, the head's stands centred
# high above it, where the head bone is.
near $((cx + cw / 2)) "$body_mid" 4 && [ "$cy" -ge $((by + bh)) ] && [ "$cy" -le $((by + bh + 12)) ] ||
  fail "the root's label (at $cx,$cy) is not under the body ($bx,$by ${bw}x$bh)"
near $((gx + gw / 2)) "$body_mid" 4 && [ $((gy + gh)) -lt $((by - 40)) ] ||
  fail "the head's label (at $gx,$gy) is not high above the body ($bx,$by)"
echo "Controller map: OK"
