#!/bin/bash
# The shop reached from the song selection in the real qk program, on the
# default data, with no online service (the shop cannot connect) and 50 mojo
# in the wallet (--mojo): the remote leaves the title for the song
# selection, turns the carousel to the shop group (as the carousel test
# does) and chooses its "Shop" cover; the shop's loading page shows while
# the shop tries to connect, then its carousel comes up offline. The D-pad
# lights the game's locked song mode sold for mojo (side A's workout, 30
# mojo), 2 chooses it, and its message is answered "Buy"; then the D-pad
# goes down to the filter button, whose press turns to the songs' list.
#   - the log goes: the song selection, the shop's loading screen, the
#     shop's carousel screen, the purchase's message, its answer, the
#     counter at 20, the D-pad on the filter button of the rebuilt carousel
#     and its press; the loading page stays at least a second and a half;
#   - the save written by the purchase holds side A's workout open (status
#     3, locked was 2) and 20 mojo;
#   - frames FRAME_LOADING (the loading page, "Connecting to the shop..."),
#     FRAME_HOME (the shop's carousel offline: the offline cover lit in the
#     centre group, side A beside it with its price x30; the filter button
#     naming the highlights; the counter at 50), FRAME_MESSAGE (the
#     purchase's message, "Cancel" and "Buy", over the carousel),
#     FRAME_BOUGHT (side A gone from the rebuilt carousel, the offline cover
#     lit, the counter at 20) and FRAME_FILTER (the button names the songs'
#     list, whose products the shop cannot list offline) match the
#     reference pictures;
#   - two runs give the same digests and frames.
#
# usage: QkShopScreens.sh QK BUNDLEPACK REMOTE_SCRIPT SAVEDUMP DEFAULT_DATA GOLDEN WORKDIR [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SAVEDUMP=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
KEEP=${8:-}
FRAMES=1400
FRAME_LOADING=720
FRAME_HOME=900
FRAME_MESSAGE=1040
FRAME_BOUGHT=1200
FRAME_FILTER=1380

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
disc_as_run "$DEFAULT_DATA" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the D-pad turns the carousel to
# the shop group (its first cover lit from about frame 640), 2 chooses it;
# in the shop, RIGHT lights side A and 2 chooses it; in its message RIGHT
# lights "Buy" and A presses it; DOWN lights the filter button and 2
# presses it.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap RIGHT\n' 490 520 580 600 620
  printf '%s\n' 'frame 680: remote 0 tap 2' 'frame 920: remote 0 tap RIGHT' 'frame 960: remote 0 tap 2' \
    'frame 1060: remote 0 tap RIGHT' 'frame 1080: remote 0 tap A' 'frame 1220: remote 0 tap DOWN' \
    'frame 1260: remote 0 tap 2'
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --mojo 50@200 --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" \
    > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
for name in one two; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

missing=$(in_order "$WORK/one.log" "flow: screen Main_Coverflow activated" "flow: screen Shop_Loading activated" \
  "flow: screen Shop_Home activated" 'mojo counter: amount 50' \
  'system message 1104 shows as popup 1: "Buy this song?"' "popups: popup 1 answered by 'ui_wdg_popup_button_2'" \
  'mojo counter: amount 20' "page 'UI_Shop_Home': D-pad focus on 'ui_shop_filter'" \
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

# The purchase saved: side A (its id from its map name) has its workout
# open beside its classic and battle, and the wallet paid 30.
save=$(find "$WORK/save_one" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "the purchase wrote no save"
"$SAVEDUMP" "$save" > "$WORK/save.dump" || fail "savedump refused the save: $(cat "$WORK/save.dump")"
grep -q '^  song 00000005:78D46FB0 statuses 3 0 0 3 3 0 ' "$WORK/save.dump" ||
  fail "side A's workout is not open in the save: $(grep 'song 00000005:78D46FB0' "$WORK/save.dump")"
grep -q '^  wallet 20$' "$WORK/save.dump" || fail "the wallet did not pay 30: $(grep wallet "$WORK/save.dump")"

for f in $FRAME_LOADING $FRAME_HOME $FRAME_MESSAGE $FRAME_BOUGHT $FRAME_FILTER; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  ref=$GOLDEN/shop_screens_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$ref"
  else
    matches_reference "$png" "$ref" || fail "frame $f differs from $ref"
  fi
done
echo "shop: the song selection's shop cover leads to the loading page and the shop's carousel offline, side A's workout bought for mojo; two runs alike"
