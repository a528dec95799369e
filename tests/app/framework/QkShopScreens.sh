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
# Back (1) returns to the song selection, where the D-pad goes left to the
# album that holds side A and 2 opens its pre-lobby. Other runs do the
# same but answer the message "Cancel".
#   - the log goes: the song selection, the shop's loading screen, the
#     shop's carousel screen, the purchase's message, its answer, the
#     counter at 20, the D-pad on the filter button of the rebuilt carousel
#     and its press, the song selection again, the album chosen and its
#     pre-lobby with the counter at 20; the loading page stays at least a
#     second and a half; the cancelled runs answer with the message's left
#     button and keep 50 mojo to the pre-lobby;
#   - the save written by the purchase holds side A's workout open (status
#     3, locked was 2) and 20 mojo; the cancelled runs' save keeps it locked;
#   - frames FRAME_LOADING (the loading page, "Connecting to the shop..."),
#     FRAME_HOME (the shop's carousel offline: the offline cover lit in the
#     centre group, side A beside it with its picture, an "A" on a warm
#     gradient, and its price x30; the filter button naming the highlights;
#     the counter at 50), FRAME_MESSAGE (the purchase's message, "Cancel"
#     and "Buy", over the carousel), FRAME_BOUGHT (side A gone from the
#     rebuilt carousel, the offline cover lit, the counter at 20),
#     FRAME_FILTER (the button names the songs' list, whose products the
#     shop cannot list offline) and FRAME_PRELOBBY (the album's versions
#     with side A's workout, "Medium Sweat", among them) match the
#     reference pictures; of the cancelled runs, FRAME_BOUGHT (side A still
#     offered beside the offline cover, the counter at 50) and
#     FRAME_PRELOBBY (the album's versions without side A's workout) match
#     theirs;
#   - two runs of each (where two_runs holds: the release build) give the
#     same digests and frames.
#
# usage: QkShopScreens.sh QK BUNDLEPACK REMOTE_SCRIPT SAVEDUMP DEFAULT_DATA GOLDEN WORKDIR [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SAVEDUMP=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
KEEP=${8:-}
FRAMES=1900
FRAME_LOADING=720
FRAME_HOME=900
FRAME_MESSAGE=1040
FRAME_BOUGHT=1200
FRAME_FILTER=1380
FRAME_PRELOBBY=1880

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
disc_as_run "$DEFAULT_DATA" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the D-pad turns the carousel to
# the shop group (its first cover lit from about frame 640), 2 chooses it;
# in the shop, RIGHT lights side A and 2 chooses it; in its message RIGHT
# lights "Buy" (LEFT "Cancel") and A presses it; DOWN lights the filter
# button and 2 presses it; 1 goes back to the song selection (there from
# about frame 1440, on the shop group), LEFT twice lights the demo album
# and 2 chooses it.
keys() { # NAME ANSWER
  {
    printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
      'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
    printf 'frame %s: remote 0 tap RIGHT\n' 490 520 580 600 620
    printf '%s\n' 'frame 680: remote 0 tap 2' 'frame 920: remote 0 tap RIGHT' 'frame 960: remote 0 tap 2' \
      "frame 1060: remote 0 tap $2" 'frame 1080: remote 0 tap A' 'frame 1220: remote 0 tap DOWN' \
      'frame 1260: remote 0 tap 2' 'frame 1420: remote 0 tap 1' 'frame 1640: remote 0 tap LEFT' \
      'frame 1680: remote 0 tap LEFT' 'frame 1720: remote 0 tap 2'
    printf 'end %s\n' $FRAMES
  } > "$WORK/keys_$1.txt"
  "$REMOTE_SCRIPT" "$WORK/keys_$1.txt" "$WORK/keys_$1.qkrr" > /dev/null || fail "qk_remote_script"
}
keys buy RIGHT
keys cancel LEFT

run() { # NAME KEYS
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys_$2.qkrr" --mojo 50@200 --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" \
    > "$WORK/$1.log" 2>&1
}
run one buy & pid_one=$!
run cancel_one cancel & pid_cancel_one=$!
names=(one cancel_one)
if two_runs; then
  run two buy & pid_two=$!
  run cancel_two cancel & pid_cancel_two=$!
  names+=(two cancel_two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

missing=$(in_order "$WORK/one.log" "flow: screen Main_Coverflow activated" "flow: screen Shop_Loading activated" \
  "flow: screen Shop_Home activated" 'mojo counter: amount 50' \
  'system message 1104 shows as popup 1: "Buy this song?"' "popups: popup 1 answered by 'ui_wdg_popup_button_2'" \
  'mojo counter: amount 20' "page 'UI_Shop_Home': D-pad focus on 'ui_shop_filter'" \
  "widget 'ui_shop_filter': MOUSE_UP" "flow: screen Main_Coverflow activated" \
  'song selection: song "DemoAlbum" chosen in the classic mode' 'mojo counter: amount 20' \
  "flow: screen Main_PreLobby activated") || fail "the log misses '$missing' in its place (log: $WORK/one.log)"
missing=$(in_order "$WORK/cancel_one.log" "flow: screen Shop_Home activated" \
  'system message 1104 shows as popup 1: "Buy this song?"' "popups: popup 1 answered by 'ui_wdg_popup_button_1'" \
  'song selection: song "DemoAlbum" chosen in the classic mode' 'mojo counter: amount 50' \
  "flow: screen Main_PreLobby activated") || fail "the log misses '$missing' in its place (log: $WORK/cancel_one.log)"
! grep -q 'mojo counter: amount 20' "$WORK/cancel_one.log" || fail "the cancelled purchase paid (log: $WORK/cancel_one.log)"
digests() { grep '^digest' "$1"; }
if two_runs; then
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  [ "$(digests "$WORK/cancel_one.log")" = "$(digests "$WORK/cancel_two.log")" ] ||
    fail "two cancelled runs give other digests"
  same_frames "$WORK/frames_cancel_one" "$WORK/frames_cancel_two"
fi

# The purchase saved: side A (its id from its map name) has its workout
# open beside its classic and battle, and the wallet paid 30.
save=$(find "$WORK/save_one" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "the purchase wrote no save"
"$SAVEDUMP" "$save" > "$WORK/save.dump" || fail "savedump refused the save: $(cat "$WORK/save.dump")"
grep -q '^  song 00000005:78D46FB0 statuses 3 0 0 3 3 0 ' "$WORK/save.dump" ||
  fail "side A's workout is not open in the save: $(grep 'song 00000005:78D46FB0' "$WORK/save.dump")"
grep -q '^  wallet 20$' "$WORK/save.dump" || fail "the wallet did not pay 30: $(grep wallet "$WORK/save.dump")"

# Side A's workout stays locked when the purchase is cancelled.
save=$(find "$WORK/save_cancel_one" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "the cancelled run wrote no save"
"$SAVEDUMP" "$save" > "$WORK/save_cancel.dump" || fail "savedump refused the save: $(cat "$WORK/save_cancel.dump")"
grep -q '^  song 00000005:78D46FB0 statuses 3 0 0 2 3 0 ' "$WORK/save_cancel.dump" ||
  fail "side A's workout is not locked after the cancel: $(grep 'song 00000005:78D46FB0' "$WORK/save_cancel.dump")"

# reference RUN FRAME NAME
reference() {
  local png=$WORK/frames_$1/frame_$(printf %06d $2).png
  local ref=$GOLDEN/$3_$(printf %06d $2).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$ref"
  else
    matches_reference "$png" "$ref" || fail "frame $2 of the run '$1' differs from $ref"
  fi
}
for f in $FRAME_LOADING $FRAME_HOME $FRAME_MESSAGE $FRAME_BOUGHT $FRAME_FILTER $FRAME_PRELOBBY; do
  reference one $f shop_screens
done
for f in $FRAME_BOUGHT $FRAME_PRELOBBY; do
  reference cancel_one $f shop_screens_cancel
done
echo "shop: the song selection's shop cover leads to the loading page and the shop's carousel offline, side A's workout bought for mojo and in its album's pre-lobby, or cancelled and left locked$(two_runs && echo '; two runs of each alike')"
