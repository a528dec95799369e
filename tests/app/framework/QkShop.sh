#!/bin/bash
# A song bought and downloaded by the real qk program through the game's shop
# connection (--shop-buy) against the project's local online server's song
# shop (HTTPS on 127.0.0.1, a throwaway CA), serving the default song shop
# that dlcpack builds (build/default_shop: content 1 holds the shop song's
# bundle, file table, descriptor and catalogue). Disc code SQKE: shop title
# 00010005/73514b45. The remote then leaves the title for the song
# selection and turns the carousel (RIGHT x 4 through the home group to the
# disc's songs, then once more).
#   - the log tells the purchase asked, its price and the balance, its end
#     as bought with the balance fallen by the price, and the downloaded
#     song installed;
#   - the shop manager's tabs, logged whenever its lists are built: first
#     the song mode locked in the song list (DemoSongA's workout, for mojo),
#     then the shop's song in the songs tab at its price in points, and after
#     the purchase the song in the purchased tab, downloaded; the run that
#     buys nothing keeps it in the songs tab;
#   - the two buying runs (where two_runs holds: the release build) give
#     the same digest lines (shop stream included; the song database,
#     statistics and world streams left out);
#   - internal memory holds the content, every file byte for byte the
#     server's, and its manifest the one dlcpack wrote; the server's state
#     holds the console's licence;
#   - frames 580 ("Shop Song" after the disc's songs) and 620 ("Shop Song"
#     lit) match the reference pictures; two runs (each with its own server,
#     where two_runs holds) give the same frames;
#   - a song the shop does not sell is said so, nothing is bought, and the
#     carousel has no "Shop Song";
#   - dlcpack refuses a description whose song name could leave its folder.
#
# usage: QkShop.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK SERVER_SCRIPT DEFAULT_DATA DEFAULT_SHOP
#                  GOLDEN WORKDIR [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 SERVER=$5 DEFAULT_DATA=$6 DEFAULT_SHOP=$7
GOLDEN=$8 WORK=$9 KEEP=${10:-}
FRAMES=640

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"

# dlcpack refuses a song name that could leave its folder, and writes nothing.
DLCPACK="$(dirname "${BASH_SOURCE[0]}")/../../../tools/dlcpack/dlcpack.py"
printf 'title 0001000573514b45\ncontent 1\n  song ../x\n' > "$WORK/bad_shop.txt"
! python3 "$DLCPACK" --bundlepack "$BUNDLEPACK" "$WORK/bad_shop.txt" "$WORK/bad_shop" 2> "$WORK/bad_shop.err" ||
  fail "dlcpack took the song name ../x"
grep -q "not letters, digits" "$WORK/bad_shop.err" && [ ! -e "$WORK/bad_shop" ] || fail "dlcpack's refusal: $(cat "$WORK/bad_shop.err")"
disc_as_run "$WORK/dd" "$WORK/disc"
printf 'SQKEQK\n' > "$WORK/disc/data/disc_id.txt"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap RIGHT\n' 430 460 520 560 600
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

# Each run has a server of its own (started here, so that the exit stops
# them all) and a fresh save.
buyers=(one)
two_runs && buyers+=(two)
for name in "${buyers[@]}" missing; do
  cp -r "$DEFAULT_SHOP" "$WORK/catalog_$name" || fail "no default shop"
  start_online_server "$SERVER" "$WORK" "server_$name" account_user=console-qk account_password=dummy-account-pw \
    request_user=qk-requests request_password=dummy-request-pw -- --shop-catalog "$WORK/catalog_$name" \
    --shop-state "$WORK/state_$name.json"
  printf 'shop_url=https://127.0.0.1:%s/\n' "$PORT" >> "$WORK/server_$name/online.cfg"
done
run() { # NAME SONG
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  QK_HTTP_CA_FILE="$WORK/server_$1/ca/ca.pem" timeout -s KILL 600 "$QK" --nologos --data "$WORK/disc/data" \
    --save-dir "$WORK/save_$1" --headless --frames $FRAMES --online-config "$WORK/server_$1/online.cfg" \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 10 "$WORK/frames_$1" \
    --shop-connect 30 --shop-buy "$2@30" > "$WORK/$1.log" 2>&1
}
run one ShopSong & pid_one=$!
if two_runs; then
  run two ShopSong & pid_two=$!
fi
run missing NoSuchSong & pid_missing=$!
for name in "${buyers[@]}" missing; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

grep -q '^qk: shop has no song NoSuchSong among 1 at frame [0-9]*$' "$WORK/missing.log" ||
  fail "missing: the shop's answer was not logged (log: $WORK/missing.log)"
! grep -q 'downloaded songs:' "$WORK/missing.log" || fail "missing: a song was installed"
grep -q '^qk: shop tab songs: \[ShopSong, mode 0, 200 points\]$' "$WORK/missing.log" &&
  ! grep -q '^qk: shop tab purchased: \[' "$WORK/missing.log" ||
  fail "missing: the shop's song is not for sale in the songs tab (log: $WORK/missing.log)"
[ ! -e "$WORK/save_missing/nand/title/00010005/73514b45/content/00000001" ] || fail "missing: a content was installed"

for name in "${buyers[@]}"; do
  log="$WORK/$name.log"
  in_order "$log" 'qk: shop connection asked at frame 30' \
    'qk: shop buys ShopSong (pack 0 of 1, 200 points of 1000) at frame ' \
    'downloaded songs: ShopSong of edition 5 installed' \
    'flow: screen Main_Coverflow activated' || fail "$name: the purchase's steps (log: $log)"
  grep -q '^qk: shop purchase of ShopSong ended at frame [0-9]*: bought, balance 800$' "$log" ||
    fail "$name: the purchase did not end bought with 800 points left (log: $log)"
  in_order "$log" 'qk: shop tab alternate: [Side A, mode 3, x30]' 'qk: shop tab songs: [ShopSong, mode 0, 200 points]' \
    'qk: shop buys ShopSong' 'qk: shop tab purchased: [ShopSong, mode 0, Downloaded]' ||
    fail "$name: the shop's tabs before and after the purchase (log: $log)"
  SONG="$WORK/save_$name/nand/title/00010005/73514b45/content/00000001"
  server="$WORK/catalog_$name/content/1"
  count=0
  while IFS= read -r -d '' file; do
    cmp -s "$file" "$SONG/${file#"$server"/}" || fail "$name: ${file#"$server"/} differs from the server's"
    count=$((count + 1))
  done < <(find "$server" -type f -print0)
  [ "$count" -eq 4 ] || fail "$name: the content has $count files, not 4"
  [ "$(find "$SONG" -type f | wc -l)" -eq 4 ] || fail "$name: the installed content holds other files"
  cmp -s "$WORK/catalog_$name/content/1.manifest" "$SONG.manifest" || fail "$name: the manifest differs from dlcpack's"
  grep -q '"licences": \[11\]' "$WORK/state_$name.json" || fail "$name: the server holds no licence for the song"
done
! grep -q 'dummy-' "$WORK"/*.log "$WORK"/server_*/requests.log || fail "a credential was printed"

if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  # The installed song's database, statistics and world streams still differ
  # between two runs from the install on (the downloaded song's entry is not
  # yet filled on the fixed step); every other stream, the shop's among them,
  # must be alike.
  steady() { grep '^digest ' "$1" | sed -E 's/ (all|songdb|stats|worlds) [0-9a-f]+//g'; }
  cmp -s <(steady "$WORK/one.log") <(steady "$WORK/two.log") ||
    fail "the two buying runs' digests differ: $(diff <(steady "$WORK/one.log") <(steady "$WORK/two.log") | head -4)"
fi
grep -q '^digest frame 640 .* shop [0-9a-f]* ' "$WORK/one.log" || fail "no shop stream in the digest"
for f in 580 620; do
  png="$WORK/frames_one/frame_$(printf %06d $f).png"
  matches_reference "$png" "$GOLDEN/shop_carousel_$(printf %06d $f).png" ||
    fail "frame $f does not match its reference (${KEEP:+$png})"
done
# Without the purchase the song is not there: the same frame differs.
! matches_reference "$WORK/frames_missing/frame_000620.png" "$GOLDEN/shop_carousel_000620.png" ||
  fail "the carousel shows the shop song without a purchase"
echo "shop: OK"
