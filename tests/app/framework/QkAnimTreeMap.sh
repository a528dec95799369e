#!/bin/bash
# The animation-tree demo map of the default data (world/demo/animtree.isc),
# shown by the real qk program: two figures of the demo character, each
# driven by its own tree, log the sub-animations they play whenever those
# change (--verbose). What the trees say, checked in the logs:
#  - the mixer plays its ordered branch (wave, a fade of wave and idle, then
#    idle), a random branch (wave or idle, drawn), a weighted blend halfway
#    between wave and idle (both at once), an additive layer (idle under
#    wave), then starts again with the ordered branch's wave;
#  - the chooser plays its choice (wave, the "lean" input being 0), the march
#    blend's action for that lean (idle, reached by the tree's 12-frame
#    transition, which starts a pose blend) and the on/off node's "on" child
#    (wave), and again.
# Two runs (where two_runs holds: the release build) give the same lines,
# the same frames and the same "anim" digest;
# one chosen frame equals its reference picture (frame 170: the mixer halfway
# between waving and breathing, its arm half raised and curved; the chooser
# breathing, its arm level).
#
# usage: QkAnimTreeMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
CONVERT=convert-im6.q16
MAP=world/demo/animtree.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 300 --verbose \
    --map "$MAP" --screenshot-every 170 "$WORK/frames_$1" --digest-every 10 > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 2 objects$" "$WORK/one.log" ||
  fail "the animation-tree map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"

plays() { # LOG FIGURE: the figure's played sub-animations, one change a line, joined by '|'
  sed -n "s/^anim: '$2' plays //p" "$1" | paste -sd'|'
}
mixer=$(plays "$WORK/one.log" mixer)
chooser=$(plays "$WORK/one.log" chooser)
[[ "$mixer" =~ ^wave\|wave,\ idle\|idle\|(wave\|)?wave,\ idle\|idle,\ wave\|wave(\||$) ]] ||
  fail "the mixer's nodes: '$mixer'"
[[ "$chooser" =~ ^wave\|idle\|wave\|idle ]] || fail "the chooser's nodes: '$chooser'"
[ "$(grep -c "^anim: 'chooser' blends into its new pose over 12 frames$" "$WORK/one.log")" -ge 2 ] ||
  fail "the chooser's transition: $(grep "^anim: 'chooser'" "$WORK/one.log")"
! grep -q "^anim: 'mixer' blends" "$WORK/one.log" || fail "the mixer's tree has no transition to blend"

anim() { grep -o ' anim [0-9a-f]*' "$1" ; }
[ "$(anim "$WORK/one.log" | wc -l)" -ge 25 ] || fail "no anim digest lines"
if two_runs; then
  [ "$mixer" = "$(plays "$WORK/two.log" mixer)" ] || fail "the mixer differs between runs"
  [ "$chooser" = "$(plays "$WORK/two.log" chooser)" ] || fail "the chooser differs between runs"
  [ "$(anim "$WORK/one.log")" = "$(anim "$WORK/two.log")" ] || fail "the anim digest differs between runs"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
matches_reference "$WORK/frames_one/frame_000170.png" "$GOLDEN/animtree_map_000170.png" ||
  fail "frame 170 differs from $GOLDEN/animtree_map_000170.png (see $WORK/frames_one)"
echo "Animation-tree map: OK"
