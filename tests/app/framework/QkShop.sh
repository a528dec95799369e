#!/bin/bash
# A song bought and downloaded by the real qk program through the game's shop
# connection (--shop-buy) against the project's local online server's song
# shop (HTTPS on 127.0.0.1, a throwaway CA). One purchase only: each request
# to the server is slow under load. Disc code SQKE: shop title
# 00010005/73514b45.
#   - the log tells the purchase asked, its price and the balance, and its end
#     as bought with the balance fallen by the price;
#   - internal memory holds the song's files, byte for byte the server's, and
#     the server's state the console's licence;
#   - a song the shop does not sell is said so, and nothing is bought.
#
# usage: QkShop.sh QK BUNDLEPACK SERVER_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 SERVER=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
printf 'SQKEQK\n' > "$WORK/data/disc_id.txt"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# The catalogue: the title's base content 0 and one song of content 1.
CAT="$WORK/catalog"
mkdir -p "$CAT/content/0/menu" "$CAT/content/1/menu"
printf '{"title": "0001000573514b45", "balance": 1000, "sets": [{"item": 11, "price": 200, "pricing": true, "contents": [1], "attributes": [["name", "ShopSong"], ["artist", "Band"]]}]}\n' \
  > "$CAT/catalog.json"
head -c 3000 /dev/urandom > "$CAT/content/0/song.bin"
head -c 40000 /dev/urandom > "$CAT/content/1/song.bin"
printf 'cover 0\n' > "$CAT/content/0/menu/cover.txt"
printf 'cover 1\n' > "$CAT/content/1/menu/cover.txt"

start_online_server "$SERVER" "$WORK" server account_user=console-qk account_password=dummy-account-pw \
  request_user=qk-requests request_password=dummy-request-pw -- --shop-catalog "$CAT" --shop-state "$WORK/state.json"
printf 'shop_url=https://127.0.0.1:%s/\n' "$PORT" >> "$WORK/server/online.cfg"

run() { # NAME SONG
  QK_HTTP_CA_FILE="$WORK/server/ca/ca.pem" timeout -s KILL 400 "$QK" --nologos --data "$WORK/data" \
    --save-dir "$WORK/save" --headless --frames "${QK_SHOP_FRAMES:-600}" --online-config "$WORK/server/online.cfg" \
    --shop-buy "$2@30" > "$WORK/$1.log" 2>&1 || fail "$1: qk exited $? (log: $WORK/$1.log)"
}

run missing NoSuchSong
grep -q '^qk: shop has no song NoSuchSong among 1 at frame [0-9]*$' "$WORK/missing.log" ||
  fail "missing: the shop's answer was not logged (log: $WORK/missing.log)"

run bought ShopSong
grep -q '^qk: shop connection asked at frame 30$' "$WORK/bought.log" || fail "bought: no connection asked at frame 30"
grep -q '^qk: shop buys ShopSong (pack 0 of 1, 200 points of 1000) at frame [0-9]*$' "$WORK/bought.log" ||
  fail "bought: the purchase was not asked (log: $WORK/bought.log)"
grep -q '^qk: shop purchase of ShopSong ended at frame [0-9]*: bought, balance 800$' "$WORK/bought.log" ||
  fail "bought: the purchase did not end bought with 800 points left (log: $WORK/bought.log)"
SONG="$WORK/save/nand/title/00010005/73514b45/content/00000001"
cmp "$CAT/content/1/song.bin" "$SONG/song.bin" || fail "the song's sound file differs from the server's"
cmp "$CAT/content/1/menu/cover.txt" "$SONG/menu/cover.txt" || fail "the song's cover differs from the server's"
grep -q '"licences": \[11\]' "$WORK/state.json" || fail "the server holds no licence for the song"
! grep -q 'dummy-' "$WORK/missing.log" "$WORK/bought.log" "$WORK/server/requests.log" || fail "a credential was printed"
echo "shop: OK"
