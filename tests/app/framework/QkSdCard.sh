#!/bin/bash
# Bought songs moved by the real qk program between internal memory and the
# SD card, as the content-archives pages ask the SD card manager (--sd-move).
# The save root holds the shop title's base content in internal memory and a
# song of 3 MB with its manifest on the card (disc code SQKE: title
# 00010005/73514b45).
#   moved:   the song comes back to internal memory byte for byte (cmp) and
#            leaves the card; moved out again, it is on the card alone.
#   removed: the card is lost 1 MB into the move: the move is reported
#            failed and the song is whole on the card, absent from memory.
#
# usage: QkSdCard.sh CASE QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
printf 'SQKEQK\n' > "$WORK/data/disc_id.txt"
TITLE=title/00010005/73514b45/content
NAND="$WORK/save/nand/$TITLE"
SD="$WORK/save/sd/$TITLE"
mkdir -p "$NAND/00000000" "$SD/00000000" "$SD/00000001/menu"
printf 'base content\n' > "$NAND/00000000/banner.bin"
cp "$NAND/00000000/banner.bin" "$SD/00000000/banner.bin"
head -c 3000000 /dev/urandom > "$WORK/song.bin"
cp "$WORK/song.bin" "$SD/00000001/song.bin"
printf 'cover\n' > "$SD/00000001/menu/cover.txt"
# manifest DIR: the card copy's manifest, as a backup leaves it.
manifest() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | while read -r f; do
    printf '%s %s %s\n' "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)" "$f"
  done) > "$1.manifest"
}
manifest "$SD/00000000"
manifest "$SD/00000001"

run() { # NAME ARGS...
  local name=$1
  shift
  timeout -s KILL $((300 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 160 "$@" \
    > "$WORK/$name.log" 2>&1 || fail "$name: qk exited $? (log: $WORK/$name.log)"
}
ended() { # NAME WAY RESULT
  grep -q "qk: SD move of content 1 $2 ended at frame [0-9]*: $3" "$WORK/$1.log" ||
    fail "$1: the move $2 did not end with $3 (log: $WORK/$1.log)"
}

case "$CASE" in
moved)
  run back --sd-move from-card:1@10
  ended back "from the card" success
  # The card in at start-up is read one second of console time later: the
  # manager is ready, and the move asked, at frame 60 of a 60 Hz run.
  grep -q "qk: SD move of content 1 from the card asked at frame 60$" "$WORK/back.log" ||
    fail "back: the move was not asked at frame 60 (log: $WORK/back.log)"
  cmp "$WORK/song.bin" "$NAND/00000001/song.bin" || fail "the song in internal memory differs from the card's"
  [ ! -e "$SD/00000001" ] || fail "the card kept the song after the move"
  run out --sd-move to-card:1@10
  ended out "to the card" success
  cmp "$WORK/song.bin" "$SD/00000001/song.bin" || fail "the song on the card differs from the one moved"
  [ ! -e "$NAND/00000001" ] || fail "internal memory kept the song after the move"
  grep -q "song.bin" "$SD/00000001.manifest" || fail "the card copy has no manifest"
  ;;
removed)
  run cut --sd-card remove-after-1000000@5 --sd-move from-card:1@10
  grep -q "qk: SD card to be removed after 1000000 bytes" "$WORK/cut.log" || fail "cut: the removal was not armed"
  ended cut "from the card" failed
  cmp "$WORK/song.bin" "$SD/00000001/song.bin" || fail "the card's song changed"
  [ ! -e "$NAND/00000001" ] || fail "a half copy was left in internal memory"
  ls -A "$NAND" | grep -v '^00000000' | grep -q . && fail "something besides the base content in internal memory: $(ls -A "$NAND")"
  # The card goes back in: the song moves whole.
  run again --sd-move from-card:1@10
  ended again "from the card" success
  cmp "$WORK/song.bin" "$NAND/00000001/song.bin" || fail "the song moved after the removal differs"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
echo "pass: $CASE"
