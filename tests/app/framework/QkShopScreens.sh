#!/bin/bash
# The shop reached from the song selection in the real qk program, on the
# default data, with no online service (the shop cannot connect): the
# remote leaves the title for the song selection, turns the carousel to the
# shop group (as the carousel test does) and chooses its "Shop" cover; the
# shop's loading page shows while the shop tries to connect, then its
# carousel comes up offline.
#   - the log goes: the song selection, the shop's loading screen, the
#     shop's carousel screen; the loading page stays at least a second and a
#     half;
#   - frames FRAME_LOADING (the loading page, "Connecting to the shop..."),
#     FRAME_HOME (the shop's carousel offline: the game's locked song mode
#     sold for mojo, lit, with its price; the filter button naming the
#     highlights) and FRAME_FILTER (the D-pad down on the filter button and
#     2 pressed: the button names the songs' list, whose products the shop
#     cannot list offline) match the reference pictures;
#   - two runs give the same digests and frames.
#
# usage: QkShopScreens.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN WORKDIR [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
KEEP=${7:-}
FRAMES=1080
FRAME_LOADING=720
FRAME_HOME=900
FRAME_FILTER=1060

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
disc_as_run "$DEFAULT_DATA" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the D-pad turns the carousel to
# the shop group (its first cover lit from about frame 640), 2 chooses it;
# in the shop, DOWN lights the filter button and 2 presses it.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap RIGHT\n' 490 520 580 600 620
  printf '%s\n' 'frame 680: remote 0 tap 2' 'frame 920: remote 0 tap DOWN' 'frame 960: remote 0 tap 2'
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" \
    > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
for name in one two; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

missing=$(in_order "$WORK/one.log" "flow: screen Main_Coverflow activated" "flow: screen Shop_Loading activated" \
  "flow: screen Shop_Home activated" "page 'UI_Shop_Home': D-pad focus on 'ui_shop_filter'" \
  "widget 'ui_shop_filter': MOUSE_UP") || fail "the log misses '$missing' in its place (log: $WORK/one.log)"
# The loading page stays a second and a half at least (90 frames), though
# the shop's answer (offline) comes at once.
loading=$(grep -n -m1 'flow: screen Shop_Loading activated' "$WORK/one.log" | cut -d: -f1)
home=$(grep -n -m1 'flow: screen Shop_Home activated' "$WORK/one.log" | cut -d: -f1)
first=$(head -n "$loading" "$WORK/one.log" | grep -c '^digest frame')
last=$(head -n "$home" "$WORK/one.log" | grep -c '^digest frame')
[ $(((last - first) * 20)) -ge 80 ] || fail "the loading page left after $(((last - first) * 20)) frames (log: $WORK/one.log)"

digests() { grep '^digest' "$1"; }
[ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
same_frames "$WORK/frames_one" "$WORK/frames_two"

for f in $FRAME_LOADING $FRAME_HOME $FRAME_FILTER; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  ref=$GOLDEN/shop_screens_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$ref"
  else
    matches_reference "$png" "$ref" || fail "frame $f differs from $ref"
  fi
done
echo "shop: the song selection's shop cover leads to the loading page and the shop's carousel offline; two runs alike"
