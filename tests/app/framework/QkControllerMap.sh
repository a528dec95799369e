#!/bin/bash
# The controller demo map of the default data (world/demo/controller.isc),
# shown by the real qk program: a 2D picture (the demo character's bone
# animation) spawns a label for each of its three actions and places each
# on its bone, in front of the picture: the head's gold label centred above
# ("Play", its action's text), the right hand's white one starting at its
# bone ("Back"), the root's cyan one centred under it; the root's action
# names no text, so its label says "Action LocID Missing". Frame 40 matches
# its reference picture, holds pixels of each label's colour, and two runs
# give the same frames.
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
same_frames "$WORK/frames_one" "$WORK/frames_two"

frame="$WORK/frames_one/frame_000040.png"
[ -n "$KEEP" ] && mkdir -p "$KEEP" && cp "$frame" "$KEEP/controller_map_000040.png"
matches_reference "$frame" "$GOLDEN/controller_map_000040.png" ||
  fail "frame 40 differs from $GOLDEN/controller_map_000040.png (see $WORK/frames_one)"
# Counted down to the body's top edge (its skin and arm are gold-like too).
count() { "$CONVERT" "$frame" -crop 640x265+0+0 +repage -fx "$1" -format '%[fx:round(mean*w*h)]' info:-; }
# "Play" and "Back" are short words in a small size: their strokes are
# mostly blended edges, so they count by hue rather than full colour.
gold=$(count '(r>0.5&&g>0.35&&b<0.45&&r-b>0.2)?1:0')
white=$(count '(r>0.6&&g>0.6&&b>0.6&&abs(r-b)<0.1)?1:0')
cyan=$(count '(r<0.5&&g>0.7&&b>0.8)?1:0')
[ "$gold" -ge 15 ] && [ "$white" -ge 15 ] && [ "$cyan" -ge 30 ] ||
  fail "frame 40 misses a label: $gold gold, $white white, $cyan cyan pixels"
echo "Controller map: OK"
