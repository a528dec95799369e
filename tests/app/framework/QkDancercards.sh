#!/bin/bash
# The dancer cards in the real qk program, on the default data.
# A first run makes three user cards, Ann, Bob and Cid (--dancer-cards: each
# with an avatar, Ann's and Bob's average scores filling their star gauges
# whole and half), and saves them with the game's own save code; savedump
# lists them. The next
# runs start on that save: the remote leaves the title for the song
# selection, where the dancer-card button (top right) still invites to make
# a card of one's own; the pointer presses it and the card list opens on
# the first group; the D-pad goes to Bob and validate (2) opens his options;
# "Select" takes the card for the first player and goes back to the song
# selection, whose button now shows Bob; the module saves once as it is
# left. The D-pad took the pointer away: a shake brings it back, and it
# presses the button again; in the list, which opens on Bob, the pointer
# presses Cid's cover, which opens his options, "Delete" asks the question and its right
# button deletes him; the list shows two cards; back (B) leaves the module,
# which saves once more, and savedump finds Ann and Bob only, Bob still the
# first player's.
#   - frames 600 (the list: the three cards, each with its favourite-song
#     places, avatar, flag and star gauge, the new-card cover "3/8"), 900
#     (the song selection with Bob, his avatar and dance style on the
#     button) and
#     1580 (the list after the deletion: Ann, Bob and "2/8") match the
#     reference pictures;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
# usage: QkDancercards.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK SAVEDUMP DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 SAVEDUMP=$5 DEFAULT_DATA=$6 GOLDEN=$7
WORK=$8 KEEP=${9:-}
FRAMES=1800

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

dancercard_disc

# The three cards, saved by the game.
mkdir -p "$WORK/save_cards"
"$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_cards" --headless --frames 40 \
  --dancer-cards Ann:45:0.9,Bob:21:0.375,Cid:8@10 --save-at 20 > "$WORK/cards.log" 2>&1 || fail "qk exited making the cards (log: $WORK/cards.log)"
grep -qxF "qk: 3 of 3 dancer cards made at frame 10" "$WORK/cards.log" || fail "the cards were not made: $(grep 'dancer cards' "$WORK/cards.log")"
grep -q "save asked at frame 20: result 0" "$WORK/cards.log" || fail "the cards were not saved (log: $WORK/cards.log)"
save=$(find "$WORK/save_cards" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written"
"$SAVEDUMP" "$save" > "$WORK/cards.dump" || fail "savedump refused the save: $(cat "$WORK/cards.dump")"
cards() { sed -n 's/^  user card \([0-9]*\) "\([^"]*\)".*/\1 \2/p' "$1"; }
[ "$(cards "$WORK/cards.dump" | tr '\n' ' ')" = "4 Ann 5 Bob 6 Cid " ] || fail "the save lists: $(cat "$WORK/cards.dump")"

# A leaves the strap, 2 leaves the title; on the song selection the pointer
# presses the dancer-card button; in the list the D-pad goes right to Bob,
# 2 opens his options, down twice then up to "Select", 2 takes it.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2' \
    'frame 420: remote 0 pointer 0.66 -0.8 1.5' 'frame 440: remote 0 press 2' 'frame 460: remote 0 release 2' \
    'frame 480: remote 0 pointer 0 3 1.5'
  printf 'frame %s: remote 0 tap %s\n' 620 RIGHT 680 2 760 DOWN 780 UP 820 2
  # After the D-pad the pointer comes back with a shake.
  printf '%s\n' 'frame 920: remote 0 accel 3 2 0' 'frame 922: remote 0 accel 0 -1 0' \
    'frame 940: remote 0 pointer 0.66 -0.8 1.5' 'frame 960: remote 0 press 2' 'frame 980: remote 0 release 2' \
    'frame 1000: remote 0 pointer 0 3 1.5' 'frame 1160: remote 0 pointer 0.406 0.083 1.5' \
    'frame 1240: remote 0 press 2' 'frame 1260: remote 0 release 2' 'frame 1280: remote 0 pointer 0 3 1.5'
  printf 'frame %s: remote 0 tap %s\n' 1340 DOWN 1360 DOWN 1400 2 1460 RIGHT 1480 A 1620 B
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  cp -r "$WORK/save_cards/." "$WORK/save_$1/"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
names=(one)
if two_runs; then
  run two & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

steps=("save: game record of version 15, 7 cards, 3 user cards"
       "flow: screen Main_Coverflow activated"
       "flow: screen Dancercard_Dancercard_CVF activated"
       "flow: screen Dancercard_Options activated"
       "dancer cards: card 5 taken by player 0"
       "dancer cards: saved on leaving, result 0"
       "flow: screen Main_Coverflow activated"
       "flow: screen Dancercard_Dancercard_CVF activated"
       "flow: screen Dancercard_Options activated"
       "system message 1501 shows"
       "dancer cards: card 6 deleted"
       "flow: screen Dancercard_Dancercard_CVF activated"
       "dancer cards: saved on leaving, result 0"
       "flow: screen Main_Coverflow activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
[ "$(grep -c 'dancer cards: saved on leaving' "$WORK/one.log")" = 2 ] || fail "not one save on each leaving"
# The demo album's preview music cannot be streamed from the packed disc: the
# song carousel meets that too, before any dancer card.
errors=$(grep "^error:" "$WORK/one.log" | grep -v "demoalbum.wav.ckd cannot be streamed")
[ -z "$errors" ] || fail "errors in the run: $(echo "$errors" | head -5)"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

save=$(find "$WORK/save_one" -type f -name QKSave_0.sav | head -n 1)
"$SAVEDUMP" "$save" > "$WORK/one.dump" || fail "savedump refused the save left: $(cat "$WORK/one.dump")"
grep -q '^  first player card 5$' "$WORK/one.dump" || fail "Bob is not the first player's card in the save: $(cat "$WORK/one.dump")"
[ "$(cards "$WORK/one.dump" | tr '\n' ' ')" = "4 Ann 5 Bob " ] || fail "Cid was not deleted from the save: $(cat "$WORK/one.dump")"

for f in 600 900 1580; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/dancercards_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/dancercards_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/dancercards_$(printf %06d $f).png"
  fi
done
echo "dancer cards: the list opened from the song selection, Bob taken, Cid deleted, each visit saved once$(two_runs && echo '; two runs alike')"
