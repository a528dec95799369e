#!/bin/bash
# Bought songs on the archives pages of the real qk program, on the default
# data and a save root holding the shop title's base content in internal memory and a song
# of 3 MB on the SD card (its catalogue "catalog.cat" names it; disc code
# SQKE: title 00010005/73514b45). The remote leaves the title for the song
# selection, opens the extras, then the archives: the list of the console's
# memory is empty; the SD tab lists the song; the song's button leads to
# its action page, whose "Move to the Console" starts the move.
#   moved:   once the list is read the card copies at 2 MB a second of
#            console time (--sd-pace), so the status page shows the move
#            under way (83 % at frame 1000), then its end; the song in
#            internal memory equals the card's (cmp) and left the card;
#            frames of the list, the action page, the move under way and
#            the result match the reference pictures; two runs (where
#            two_runs holds: the release build) give the same frames.
#   removed: the card is lost 1 MB into the move: the status page says the
#            move to the console was cancelled, and the song is whole on the
#            card and absent from internal memory.
#   damaged: the card is corrupt from the start: entering the archives
#            raises no SD error (the tab says the card is damaged), the SD
#            tab raises the damaged-card message and lists the console's
#            memory again.
#   faults:  --sd-fault from frame 5: an invalid card, an outdated and a
#            damaged record of the title each show their own status on the
#            SD tab and raise a message there; a card absent until frame 600
#            is back in time for the SD tab to list the song.
#
# usage: QkArchives.sh CASE QK BUNDLEPACK REMOTE_SCRIPT DATACOOK DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 REMOTE_SCRIPT=$4 DATACOOK=$5 DEFAULT_DATA=$6 GOLDEN=$7
WORK=$8
KEEP=${9:-}
FRAMES=1200

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"
disc_as_run "$WORK/dd" "$WORK/disc"
printf 'SQKEQK\n' > "$WORK/disc/data/disc_id.txt"

head -c 3000000 /dev/urandom > "$WORK/song.bin"
TITLE=title/00010005/73514b45/content
# manifest DIR: the card copy's manifest, as a backup leaves it.
manifest() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | while read -r f; do
    printf '%s %s %s\n' "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)" "$f"
  done) > "$1.manifest"
}
save_root() { # DIR: internal memory with the base content, the card with it and the song
  local nand="$1/nand/$TITLE" sd="$1/sd/$TITLE"
  mkdir -p "$nand/00000000" "$sd/00000000" "$sd/00000001/menu"
  printf 'base content\n' > "$nand/00000000/banner.bin"
  cp "$nand/00000000/banner.bin" "$sd/00000000/banner.bin"
  cp "$WORK/song.bin" "$sd/00000001/song.bin"
  printf 'cover\n' > "$sd/00000001/menu/cover.txt"
  printf '1\tSunny Steps\tThe Archivists\t0\n' > "$sd/00000001/catalog.cat"
  manifest "$sd/00000000"
  manifest "$sd/00000001"
}

{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  # the extras button (220, 70), then the extras' "Archives" (640, 580)
  click 420 -0.656 -0.806
  click 540 0 0.611
  # the SD tab (870, 150), the first song (640, 250), "Move to the Console" (640, 390)
  click 700 0.359 -0.583
  click 780 0 -0.306
  click 880 0 0.083
  printf 'frame 1180: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME ARGS...
  local name=$1
  shift
  save_root "$WORK/save_$name"
  mkdir -p "$WORK/frames_$name"
  timeout -s KILL $((600 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/disc/data" \
    --save-dir "$WORK/save_$name" --headless --frames $FRAMES --replay "$WORK/keys.qkrr" --verbose \
    --digest-every 20 --screenshot-every 20 "$WORK/frames_$name" "$@" > "$WORK/$name.log" 2>&1
}
nand_song() { echo "$WORK/save_$1/nand/$TITLE/00000001/song.bin"; }
card_song() { echo "$WORK/save_$1/sd/$TITLE/00000001/song.bin"; }
frame() { echo "$WORK/frames_$1/frame_$(printf %06d "$2").png"; }
reference() { # RUN FRAME NAME
  if [ -n "$KEEP" ]; then
    cp "$(frame "$1" "$2")" "$GOLDEN/archives_$3.png"
  else
    matches_reference "$(frame "$1" "$2")" "$GOLDEN/archives_$3.png" ||
      fail "frame $2 differs from $GOLDEN/archives_$3.png"
  fi
}
to_the_move=("flow: screen Main_Extra activated"
             "flow: screen Extra_Archives activated"
             "archives: internal memory, 0 songs"
             "archives: SD card, 1 songs"
             "flow: screen Extra_Archives_Action activated"
             "archives: content 1 moves from the card"
             "flow: screen Extra_Archives_Status activated")

case "$CASE" in
moved)
  run one --sd-pace 2000000@850 & pid_one=$!
  names=(one)
  if two_runs; then
    run two --sd-pace 2000000@850 & pid_two=$!
    names+=(two)
  fi
  for name in "${names[@]}"; do
    pid=pid_$name
    wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
  done
  missing=$(in_order "$WORK/one.log" "${to_the_move[@]}" "archives: the move ended, done") ||
    fail "the log misses '$missing' in its place (log: $WORK/one.log)"
  cmp "$WORK/song.bin" "$(nand_song one)" || fail "the song in internal memory differs from the card's"
  [ ! -e "$(card_song one)" ] || fail "the card kept the song after the move"
  if two_runs; then
    [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
    same_frames "$WORK/frames_one" "$WORK/frames_two"
  fi
  reference one 760 list
  reference one 860 action
  reference one 1000 progress
  reference one 1100 result
  echo "archives: the song listed on the card moved to the console's memory, byte for byte$(two_runs && echo '; two runs alike')"
  ;;
removed)
  run cut --sd-card remove-after-1000000@850
  missing=$(in_order "$WORK/cut.log" "${to_the_move[@]}" "archives: the card was removed during the move") ||
    fail "the log misses '$missing' in its place (log: $WORK/cut.log)"
  cmp "$WORK/song.bin" "$(card_song cut)" || fail "the card's song changed"
  [ ! -e "$(nand_song cut)" ] || fail "a copy was left in internal memory"
  reference cut 1100 removed
  echo "archives: the card pulled during the move cancelled it, the song whole on the card"
  ;;
damaged)
  run dmg --sd-card corrupt@5
  steps=("flow: screen Extra_Archives activated"
         "archives: internal memory, 0 songs, page 0, SD status 7127"
         "archives: SD card, 0 songs, page 0, SD status 7127"
         "System message 831 raised"
         "archives: internal memory, 0 songs, page 0, SD status 7127")
  missing=$(in_order "$WORK/dmg.log" "${steps[@]}") ||
    fail "the log misses '$missing' in its place (log: $WORK/dmg.log)"
  before_tab=$(sed -n '/flow: screen Extra_Archives activated/,/archives: SD card/p' "$WORK/dmg.log")
  ! grep -q 'System message 8[12][0-9] raised\|System message 83[0-9] raised' <<<"$before_tab" ||
    fail "an SD error was raised on entering the archives"
  reference dmg 760 damaged
  echo "archives: a damaged card raised nothing on entry and its message on the SD tab"
  ;;
faults)
  # The SD tab is chosen at frame 700; its status is logged with the list.
  FRAMES=760
  run invalid --sd-fault invalid@5 & pid_invalid=$!
  run outdated --sd-fault title-outdated@5 & pid_outdated=$!
  run tmd --sd-fault title-damaged@5 & pid_tmd=$!
  run back --sd-fault absent@5-600 & pid_back=$!
  for name in invalid outdated tmd back; do
    pid=pid_$name
    wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
  done
  for row in "invalid invalid 7332" "outdated title-outdated 7125" "tmd title-damaged 7322"; do
    read -r name kind status <<<"$row"
    missing=$(in_order "$WORK/$name.log" "qk: SD card fault $kind from frame 5" \
      "archives: internal memory, 0 songs, page 0, SD status $status" \
      "archives: SD card, " "SD status $status" "System message") ||
      fail "the log misses '$missing' in its place (log: $WORK/$name.log)"
    before_tab=$(sed -n '/flow: screen Extra_Archives activated/,/archives: SD card/p' "$WORK/$name.log")
    # The archives' own "please wait" (808) is no SD error.
    ! grep -q 'System message 8[12][0-9] raised\|System message 83[0-9] raised' <<<"$before_tab" ||
      fail "an SD error was raised on entering the archives (log: $WORK/$name.log)"
  done
  missing=$(in_order "$WORK/back.log" "qk: SD card fault absent from frame 5" \
    "qk: SD card fault absent lifted at frame 600" "archives: SD card, 1 songs") ||
    fail "the log misses '$missing' in its place (log: $WORK/back.log)"
  reference outdated 760 title_outdated
  echo "archives: each SD fault showed its own status and message on the SD tab; a lifted one let the card back"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
