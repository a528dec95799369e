#!/bin/bash
# The battle reached from the song selection in the real qk program, on the
# default data (its battle song, DemoSongA, has its battle mode): the remote
# leaves the title for the song selection, the D-pad turns the ring left
# onto the game-mode group and walks to the battle cover, which shows the
# battle song (DemoSongA, "Side A") and the mode's name; validating it
# makes the battle module and that song current and leads to the lobby,
# whose start begins the battle: its rounds' batches load and the first
# round is danced under the battle's HUD.
#   - the log goes: the cover draws DemoSongA for the battle mode, the song
#     selection, the battle module with DemoSongA chosen, the lobby, where
#     the battle prepares (its batches loaded, the first round on the
#     score), the lobby's start, the battle module current, its gameplay
#     screen;
#   - frames FOCUS (the game-mode group with the battle cover lit) and
#     ROUND (the first round under the battle's HUD) match the reference
#     pictures;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7
KEEP=${8:-}
FRAMES=1300 FOCUS=600 ROUND=1260

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

data_copy "$DEFAULT_DATA" "$WORK"
disc_as_run "$WORK/dd" "$WORK/disc"

# A leaves the strap, 2 leaves the title; the song selection takes the
# D-pad from about frame 360: LEFT onto the left home cover, LEFT turns the
# ring to the game-mode group (focus on its right cover), LEFT onto the
# battle cover; the first 2 finds it only focused (it takes the highlight
# then), the second validates it; the lobby's start is DOWN then 2.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' 430 LEFT 460 LEFT 520 LEFT 600 2 630 2 730 DOWN 740 2
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless \
    --frames $FRAMES --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every 20 \
    "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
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

steps=("flow: screen Main_Coverflow activated"
       "game-mode cover: mode 4 shows \"DemoSongA\""
       "game-mode cover: module 10 with \"DemoSongA\""
       "flow: screen Main_Lobby activated"
       "battle: 6 scene batches loaded; coach "
       "lobby: the dance starts"
       "modules: current module GP_Battle"
       "flow: screen Battle_Gameplay activated")
missing=$(in_order "$WORK/one.log" "${steps[@]}") ||
  fail "the log misses '$missing' in its place (log: $WORK/one.log)"
grep -q 'does not name two known related songs' "$WORK/one.log" &&
  fail "the battle song from the cover was refused (log: $WORK/one.log)"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi

for f in $FOCUS $ROUND; do
  png=$WORK/frames_one/frame_$(printf %06d $f).png
  if [ -n "$KEEP" ]; then
    cp "$png" "$GOLDEN/battlecover_$(printf %06d $f).png"
  else
    matches_reference "$png" "$GOLDEN/battlecover_$(printf %06d $f).png" ||
      fail "frame $f differs from $GOLDEN/battlecover_$(printf %06d $f).png"
  fi
done
echo "battle cover: the battle cover drew DemoSongA, led through the lobby to the battle's first round$(two_runs && echo '; two runs alike')"
