#!/bin/bash
# A dancer card made in the real qk program, on the default data and no card of the player's own: the wallet is given 50
# mojo (--mojo), the remote leaves the title for the song selection, the
# pointer presses the dancer-card button, which opens the creation chain on
# the avatar page (no list without a card). R (plus) turns to the second
# page of avatars, the locked ones (padlocks, prices, months); the pointer
# buys the avatar priced 5 (the counter goes down to 45, the avatar is
# marked chosen) and continues; on the country page R turns to the second
# page, the pointer chooses its first flag (Albania) and continues; on the
# questions page it ticks "Girl" and "20-29" and continues; on the name
# keyboard it types A, N, N and confirms. The module makes the card, the
# list shows it, back (B) leaves the module, which saves once; savedump
# finds the card "ANN" from "AL", the first player's.
#   - frames 700 (the second avatar page, the mojo counter at 50 at the top
#     right), 780 (the bought avatar marked, the counter down to 45), 1080
#     (the country page's second page, Albania chosen), 1380 (the questions
#     page, both answers ticked), 1720 (the keyboard, "ANN" typed) and 1920
#     (the list: ANN with her avatar and the new-card cover "1/8") match
#     the reference pictures;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
# usage: QkDancercardCreate.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK SAVEDUMP DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 SAVEDUMP=$5 DEFAULT_DATA=$6 GOLDEN=$7
WORK=$8 KEEP=${9:-}
FRAMES=2060

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

dancercard_disc

{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.66 -0.8
  # avatar: R to the locked page, the second slot (priced 5), continue
  printf 'frame 640: remote 0 tap PLUS\n'
  click 700 -0.3125 -0.417; click 800 0.5625 0.778
  # country: R to the second page, its first flag, continue
  printf 'frame 960: remote 0 tap PLUS\n'
  click 1020 -0.469 -0.417; click 1100 0.5625 0.778
  # questions: Girl, 20-29, continue
  click 1240 -0.234 -0.389; click 1320 -0.469 0.389; click 1400 0.5625 0.778
  # keyboard: A, N, N, continue
  click 1540 -0.633 0; click 1600 -0.211 0.286; click 1660 -0.211 0.286; click 1740 0.5625 0.858
  printf 'frame 1840: remote 0 pointer 0 3 1.5\nframe 1960: remote 0 tap B\nend %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES \
    --replay "$WORK/keys.qkrr" --mojo 50@200 --verbose --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
names=(one)
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

steps=("qk: mojo wallet 50 at frame 200"
       "flow: screen Main_Coverflow activated"
       "flow: screen Dancercard_Avatar activated"
       "mojo counter: amount 50"
       "avatar page: page 2 of 3"
       "mojo counter: amount 45"
       "avatar page: avatar 30 bought for 5 mojo, 45 left"
       "flow: screen Dancercard_Country_Choice activated"
       "country page: page 2 of 9"
       "flow: screen Dancercard_Who activated"
       "flow: screen Dancercard_Keyboard activated"
       "dancer cards: card 4 created"
       "flow: screen Dancercard_Dancercard_CVF activated"
       "dancer cards: saved on leaving, result 0"
       "flow: screen Main_Coverflow activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
[ "$(grep -c 'dancer cards: saved on leaving' "$WORK/one.log")" = 1 ] || fail "not one save on leaving"
errors=$(grep "^error:" "$WORK/one.log" | grep -v "demoalbum.wav.ckd cannot be streamed")
[ -z "$errors" ] || fail "errors in the run: $(echo "$errors" | head -5)"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

save=$(find "$WORK/save_one" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written"
"$SAVEDUMP" "$save" > "$WORK/one.dump" || fail "savedump refused the save: $(cat "$WORK/one.dump")"
[ "$(grep -c '^  user card ' "$WORK/one.dump")" = 1 ] || fail "not one user card in the save: $(cat "$WORK/one.dump")"
grep -qxF '  user card 4 "ANN" country "AL" songs 0' "$WORK/one.dump" ||
  fail "the new card is not ANN from AL: $(grep 'user card' "$WORK/one.dump")"
grep -q '^  first player card 4$' "$WORK/one.dump" || fail "ANN is not the first player's card: $(cat "$WORK/one.dump")"

# The counter (top right) changed with the purchase.
counter() { pixels "$WORK/frames_one/frame_000$1.png" 70x20+515+66; }
[ "$(counter 700)" != "$(counter 780)" ] || fail "the mojo counter did not change with the purchase"
for f in 700 780 1080 1380 1720 1920; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/dancercardcreate_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/dancercardcreate_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/dancercardcreate_$(printf %06d $f).png"
  fi
done
echo "dancer card creation: an avatar bought with mojo, a country on the second page, questions and name; ANN from AL made and saved once$(two_runs && echo '; two runs alike')"
