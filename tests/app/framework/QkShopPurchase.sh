#!/bin/bash
# A song bought through the shop's own pages in the real qk program, on the
# default data, against the project's local online server's song shop
# (HTTPS on 127.0.0.1, a throwaway CA) serving the default song shop that
# dlcpack builds. The remote leaves the title for the song selection, turns
# the carousel to the shop group and chooses its "Shop" cover; the shop
# connects and lists its song; the remote lights the song and opens its
# details, presses the purchase button, says "Yes" on the confirmation
# (the console's parental setting lets the shop sell, so no code is asked),
# waits for the download's end, goes back to the shop and back again to the
# song selection, whose carousel now holds the bought song.
#   - the log goes: the shop's loading and carousel screens, the song's
#     details, the confirmation, the download, the shop again, the song
#     selection; the purchase ends bought with the balance fallen by the
#     price; no parental keyboard is shown;
#   - the reference pictures: the shop's carousel with the song lit (and
#     side A, sold for mojo, with its picture), its details (the song's
#     cover with its price, the purchase button lit, its label "Buy"), the
#     confirmation's figures (1000 points, the price of 200, 800 left; the
#     free blocks, the song's blocks and what remains), the download at 0 %
#     and done, and the song selection with the bought song;
#   - internal memory holds the content, every file byte for byte the
#     server's;
#   - the tracking service receives the purchase's SHOP_ACTION tag once;
#   - two runs (each with its own server, where two_runs holds: the
#     release build) give the same frames.
#
# usage: QkShopPurchase.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA DEFAULT_SHOP GOLDEN WORKDIR
#                          [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 DEFAULT_SHOP=$6 GOLDEN=$7 WORK=$8
KEEP=${9:-}
FRAMES=2600

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"
disc_as_run "$WORK/dd" "$WORK/disc"
printf 'SQKEQK\n' > "$WORK/disc/data/disc_id.txt"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# A leaves the strap, 2 leaves the title; the D-pad turns the carousel to
# the shop group and 2 chooses its cover (as in the shop's screens test).
# In the shop (its carousel from about frame 860) 2 opens the lit song's
# details; there RIGHT goes from the song's cover to the purchase button
# (lower, at the right), 2 presses it; on the confirmation LEFT lights
# "Yes" and 2 says it; 2 after the download's end leaves for the shop, and 1 (back)
# from the shop's carousel for the song selection.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap RIGHT\n' 490 520 580 600 620
  printf '%s\n' 'frame 680: remote 0 tap 2' 'frame 1000: remote 0 tap 2' 'frame 1330: remote 0 tap RIGHT' \
    'frame 1370: remote 0 tap 2' 'frame 1560: remote 0 tap LEFT' \
    'frame 1600: remote 0 tap 2' 'frame 1900: remote 0 tap 2' 'frame 2200: remote 0 tap 1'
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

names=(one)
two_runs && names+=(two)
for name in "${names[@]}"; do
  cp -r "$DEFAULT_SHOP" "$WORK/catalog_$name" || fail "no default shop"
  start_online_server "$SERVER" "$WORK" "server_$name" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw \
    tracking_product=0123456789abcdef0123456789abcdef01234567 tracking_password=dummyTr8 \
    -- --shop-catalog "$WORK/catalog_$name" --shop-state "$WORK/state_$name.json"
  printf 'shop_url=https://127.0.0.1:%s/\n' "$PORT" >> "$WORK/server_$name/online.cfg"
done
run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  QK_HTTP_CA_FILE="$WORK/server_$1/ca/ca.pem" timeout -s KILL 900 "$QK" --nologos --data "$WORK/disc/data" \
    --save-dir "$WORK/save_$1" --headless --frames $FRAMES --online-config "$WORK/server_$1/online.cfg" \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" \
    > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

log=$WORK/one.log
missing=$(in_order "$log" 'flow: screen Shop_Home activated' 'flow: screen Shop_Details activated' \
  "page 'UI_Shop_Details': D-pad focus on 'ui_menu_wdg_shop_dlc_purchase'" \
  "widget 'ui_menu_wdg_shop_dlc_purchase': MOUSE_UP" 'flow: screen Shop_BuyConfirmation activated' \
  "widget 'ui_shop_confirmation_yes': MOUSE_UP" 'flow: screen Shop_Downloading activated' \
  'downloaded songs: ShopSong of edition 5 installed' 'flow: screen Shop_Loading activated' \
  'flow: screen Shop_Home activated' 'flow: screen Main_Coverflow activated') ||
  fail "the log misses '$missing' in its place (log: $log)"
# The console lets the shop sell: "Yes" goes straight to the download.
! grep -q 'flow: screen .*Keyboard' "$log" || fail "the parental keyboard was shown (log: $log)"
for name in "${names[@]}"; do
  SONG="$WORK/save_$name/nand/title/00010005/73514b45/content/00000001"
  server="$WORK/catalog_$name/content/1"
  count=0
  while IFS= read -r -d '' file; do
    cmp -s "$file" "$SONG/${file#"$server"/}" || fail "$name: ${file#"$server"/} differs from the server's"
    count=$((count + 1))
  done < <(find "$server" -type f -print0)
  [ "$count" -eq 4 ] && [ "$(find "$SONG" -type f | wc -l)" -eq 4 ] || fail "$name: the installed content is not the server's 4 files"
  grep -q '"licences": \[11\]' "$WORK/state_$name.json" || fail "$name: the server holds no licence for the song"
  # The purchase is told to the tracking service once, even though it may
  # come before the tracking client has logged in.
  shops=$(python3 -c 'import json,sys; print(sum(json.loads(l)["tag"] == "SHOP_ACTION" for l in open(sys.argv[1])))' \
    "$WORK/server_$name/tags.log") || fail "$name: the server's tags are not JSON lines"
  [ "$shops" = 1 ] || fail "$name: the tracking server received $shops SHOP_ACTION tags, not one ($WORK/server_$name/tags.log)"
done
! grep -q 'dummyTr8' "$WORK"/*.log || fail "the tracking password was printed"
! grep -q 'dummy-' "$WORK"/*.log "$WORK"/server_*/requests.log || fail "a credential was printed"

if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi
# 990 the shop's carousel, the song lit at 200 points; 1350 the details
# page, the purchase button lit from the cover; 1550 the confirmation's figures; 1670 the download at 0 % (the
# local server sends the song at once: the next frame shown is the end);
# 1800 the download done; 2590 the song selection with "Shop Song".
for f in 990 1350 1550 1670 1800 2590; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  ref=$GOLDEN/shop_purchase_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$ref"
  else
    matches_reference "$png" "$ref" || fail "frame $f differs from $ref"
  fi
done
echo "purchase: the song bought through the details, the confirmation and the download pages$(two_runs && echo '; two runs alike')"
