#!/bin/bash
# The results page after the first song on the title path, on the default
# data as scripts/run packs it, with the song's good replay (qk --headless
# --replay title_good.qkrr --frames 1860 --screenshot-every 60 DIR):
#   - the log goes: the recap module, the page with one dancer, its entry
#     for one, the winner PLAYER_0 (the picture of his coach asked for just
#     before), the picture shown, the song booked, the mojo from 0 to the
#     wallet, the progression's changes, then the continue button;
#   - frame 1680, inside the mojo count-up (the save notice up while the
#     song is booked), and frame 1800, after it, match
#     their reference pictures: on the blue of the winner's remote, the
#     title, the reward popup ("First song danced!" and its points, apart
#     on either side of its point), the coach's picture left of the
#     winner's panel (five stars, "Player 1", 13333), his own avatar (in
#     its colour) under it, the mojo counter at the top right (part-way at 1680, the
#     wallet's amount at 1800), the progression (stars owned over all stars,
#     songs played over all songs) and the continue button; the other panels
#     hidden;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
# usage: QkResults.sh QK BUNDLEPACK DEFAULT_DATA REPLAYS GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 REPLAYS=$4 GOLDEN=$5 WORK=$6
FRAMES=1860

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$REPLAYS/title_good.qkrr" \
    --verbose --digest-every 60 --screenshot-every 60 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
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

steps=("modules: current module Recap" "recap page: coach picture \"coach1\" requested"
       "recap page: 1 dancers, \"ENTER_FORWARD_1P\", winner PLAYER_0, background SET_BLUE"
       "recap page: coach picture shown on 'ui_recap_coach'" "recap: \"StepOne\" booked: 1 songs played, mojo wallet "
       "recap page: mojo from 0 to "
       "recap page: progression changes 0x" "recap page: continue enabled")
rest=$(cat "$WORK/one.log")
for step in "${steps[@]}"; do
  case "$rest" in
  *"$step"*) rest=${rest#*"$step"} ;;
  *) fail "the log misses '$step' in its place (log: $WORK/one.log)" ;;
  esac
done
wallet=$(sed -n 's/^recap: "StepOne" booked: 1 songs played, mojo wallet \([0-9]*\) .*/\1/p' "$WORK/one.log")
grep -q "^recap page: mojo from 0 to $wallet$" "$WORK/one.log" || fail "the page's mojo is not the wallet's $wallet"
# The stars the song brought are among the changes (bit 1).
changes=$(sed -n 's/^recap page: progression changes 0x\([0-9a-f]*\)$/\1/p' "$WORK/one.log")
[ $(( 0x${changes:-0} & 1 )) = 1 ] || fail "the song's stars are not a change: 0x$changes"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/frame_0016*.png "$WORK"/frames_one/frame_0017*.png; do
    matches_reference "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi
# The reward's name and its points stand apart: no text at the popup's point.
gap=$(convert-im6.q16 "$WORK/frames_one/frame_001740.png" -crop 10x18+315+116 +repage -fx '(r>0.6&&g>0.6)?1:0' \
  -format '%[fx:round(mean*w*h)]' info:-)
[ "$gap" -eq 0 ] || fail "frame 1800: the reward's two texts meet at the popup's point ($gap pixels)"
for frame in 1680 1800; do
  matches_reference "$WORK/frames_one/frame_$(printf %06d $frame).png" "$GOLDEN/results_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/results_$frame.png (see $WORK/frames_one)"
done
echo "results page: OK"
